#pragma once

namespace kit {

class StyledText;

// Hears that a styled text must be drawn again (a picture arrived). The
// styled-text label is one.
class StyledTextDelegate {
public:
    virtual ~StyledTextDelegate() = default;
    virtual void styledTextNeedsDisplay(StyledText& text) = 0;
};

}
