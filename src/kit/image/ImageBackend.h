#pragma once

#include "kit/image/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kit {

// The image library's side of Image. It lives in a module of its own
// (kit/vips), loaded the first time a picture is needed, so that the program
// starts without the image library's hundred shared libraries. The module
// keeps none of the kit's state and logs nothing: it answers, Image logs.
class ImageBackend {
public:
    using Pixels = Image::Pixels;

    struct Decoded {
        std::shared_ptr<const Pixels> pixels; // null when the bytes do not decode within the limits
        int orientationTag = 1;               // the EXIF tag, 1 without one
        int sourceWidth = 0;                  // the stored size, before the decode brought it down
        int sourceHeight = 0;
    };

    virtual ~ImageBackend() = default;

    // Empty when the library started, else why it did not.
    virtual std::string start() const = 0;
    // Within `box` as the picture is seen (ImageBox).
    virtual Decoded decode(std::span<const std::uint8_t> bytes, const ImageLimits& limits, ImageBox box) const = 0;
    virtual int width(const Pixels& pixels) const = 0;
    virtual std::size_t byteCount(const Pixels& pixels) const = 0;
    virtual int height(const Pixels& pixels) const = 0;
    virtual bool hasAlpha(const Pixels& pixels) const = 0;
    // The operations answer null (or nullopt) with `error` set when the library fails.
    virtual std::shared_ptr<const Pixels> upright(const Pixels& pixels, ImageOrientation orientation, std::string& error) const = 0;
    virtual std::shared_ptr<const Pixels> resized(const Pixels& pixels, int width, int height, std::string& error) const = 0;
    // `quality` 1-100 for JPEG (transparency flattened on white), 0 for PNG.
    virtual std::optional<Bytes> encode(const Pixels& pixels, const char* suffix, int quality, std::string& error) const = 0;
    virtual std::array<std::uint8_t, 4> pixel(const Pixels& pixels, int x, int y) const = 0;
    virtual std::optional<Bytes> rgba(const Pixels& pixels, std::string& error) const = 0;
};

// The module's one exported function: extern "C" const kit::ImageBackend* cqImageBackend();
inline constexpr const char* kImageBackendEntryPoint = "cqImageBackend";

}
