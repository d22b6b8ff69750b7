#pragma once

#include "kit/ui/Button.h"

#include <string>

namespace kit {

// A tappable thumbnail: a button whose picture is the image at a thumbnail
// URL, framed by a style-sheet style (such as "thumbViewDropdown:").
class ThumbView : public Button {
public:
    explicit ThumbView(Rect frame = {});

    // The picture's address; shown in the normal state.
    std::string thumbURL() const { return image(ControlState::Normal); }
    void setThumbURL(std::string url);

    std::string typeName() const override { return "ThumbView"; }
};

}
