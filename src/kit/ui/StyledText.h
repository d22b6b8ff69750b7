#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/StyledTextDelegate.h"

#include <memory>
#include <string>

namespace kit {

class StyledLayout;
class StyledNode;
struct StyledFrame;

// A styled text as the styled-text label shows it: a node tree laid out in
// a width and a base font, the layout kept until one of them changes. The
// application's styled text implements it (parsing, pictures).
class StyledText : public Object {
public:
    // The head of the top-level chain, or null.
    virtual const StyledNode* rootNode() const = 0;

    virtual Font font() const = 0;
    virtual void setFont(Font font) = 0;
    virtual double width() const = 0;
    virtual void setWidth(double width) = 0;
    // The height of the layout, rounded up to a whole point; lays out first
    // when needed.
    virtual double height() = 0;
    // The frames, laid out first when needed; null while there is nothing.
    virtual const StyledLayout* layout() = 0;
    virtual bool needsLayout() const = 0;
    virtual void setNeedsLayout() = 0;

    virtual const StyledFrame* hitTest(Point point) = 0;
    virtual const StyledFrame* getFrameForNode(const StyledNode& node) = 0;

    // Told when the text needs drawing again. Held weakly.
    virtual void setDelegate(std::weak_ptr<StyledTextDelegate> delegate) = 0;

    // The plain text of the tree.
    virtual std::string description() const = 0;
};

}
