#pragma once

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Style.h"
#include "kit/ui/StyledFrame.h"
#include "kit/ui/StyledImageNode.h"

#include <string_view>

namespace kit {

// What draws a laid-out styled text: the layout hands it every frame in
// drawing order (a box before what it holds), already moved to where the
// text is drawn. A presenter implements what it can show.
class StyledPainter {
public:
    virtual ~StyledPainter() = default;
    virtual void drawBox(const StyledFrame&, const Style&, Rect /*bounds*/) { }
    virtual void drawText(const StyledFrame&, std::string_view /*text*/, const Font&, const Color&, Rect /*bounds*/) { }
    // `content` is the box inside the image's style; the picture (or the
    // default picture) is fitted into it, its aspect kept.
    virtual void drawImage(const StyledFrame&, const StyledImageNode&, const Style* /*style*/, Rect /*bounds*/, Rect /*content*/) { }
};

}
