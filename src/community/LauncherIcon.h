#pragma once

#include "kit/base/Value.h"
#include "kit/image/Image.h"

#include <cstddef>
#include <optional>

namespace cq {

// The picture of a launcher tile, made from the icon bytes that a launcher
// record, the forum store or the central service's icon reply holds.
class LauncherIcon {
public:
    // Tiles are 64 points square.
    static constexpr int kSide = 64;
    // Icons are small: larger bytes are no icon, whatever they hold.
    static constexpr std::size_t kMaxBytes = 512 * 1024;

    // The bytes decoded (PNG, JPEG or GIF within the caps) and, when a side
    // is above 64, redrawn upright with the longer side at 64. Nothing for
    // bytes that are no image (an error page, say) or too large. The kit's
    // pictures carry no scale factor, so no 128-pixel picture for a high
    // density screen is made.
    static std::optional<kit::Image> fromBytes(const kit::Bytes& bytes);
};

}
