#pragma once

#include "console/TextLine.h"

#include <functional>
#include <string>
#include <vector>

namespace kit {
class StyledImageNode;
class StyledNode;
}

namespace console {

// Styled text (post bodies, likes, messages) in the terminal. The kit's
// styled layout runs in terminal units, a column per character and a row
// per line, so the text wraps exactly where the terminal shows it:
//
//   Quoting you:
//   ┌────────────────────────────────┐
//   │ Originally posted by Ann       │
//   │ the quoted words               │
//   └────────────────────────────────┘
//   Bold and italic as the terminal allows, a link[3] and a
//   [image: kitten.jpg][4] on a line of its own; :-) smileys as [smile].
//
// Links, buttons and pictures that open something carry the numbers the
// caller hands out (the presenter's links), in reading order.
class StyledTextLines {
public:
    // The number a link, button or picture gets, asked in reading order;
    // 0 leaves it unnumbered.
    using Numbering = std::function<int(const kit::StyledNode& node)>;

    static std::vector<TextLine> lines(const kit::StyledNode* first, int width, const Numbering& numbering = {});

    // Whether a tap on the picture reaches a screen (one with an address and
    // a screen's seed; smileys reach none).
    static bool opens(const kit::StyledImageNode& node);
    // What the terminal shows for a picture: its alt text, else its file name.
    static std::string pictureName(const kit::StyledImageNode& node);
};

}
