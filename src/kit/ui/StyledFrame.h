#pragma once

#include "kit/ui/Geometry.h"

#include <cstdint>

namespace kit {

class StyledNode;

// One laid-out piece of a styled text, in the text's coordinates: a run of
// text on one line, the box of a block element (its frames follow it), or
// a picture. Frames are small values in one array, and a text frame's
// characters stay in its node: the frame holds their byte span.
struct StyledFrame {
    enum class Kind : std::uint8_t { Text, Box, Image };

    Kind kind = Kind::Text;
    // Text from the layout's own buffer (an addition such as a link's
    // number), not from the node.
    bool synthetic = false;
    // Text: its run style; box and picture: its style (0 for none). The
    // layout answers what they are.
    std::uint16_t style = 0;
    // The line the frame stands on; for a box, its first line and one past
    // its last, and how many frames inside it follow it.
    std::uint32_t line = 0;
    std::uint32_t endLine = 0;
    std::uint32_t descendants = 0;
    // Text: bytes of the node's text (or of the layout's buffer).
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    // The text node, block element or image node shown.
    const StyledNode* node = nullptr;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    Rect bounds() const { return { x, y, width, height }; }
};

// One line of a layout: its frames are contiguous, [firstFrame, firstFrame + frameCount).
struct StyledLine {
    float y = 0;
    float height = 0;
    std::uint32_t firstFrame = 0;
    std::uint32_t frameCount = 0;
};

}
