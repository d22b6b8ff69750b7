#pragma once

#include "kit/ui/Style.h"
#include "kit/ui/StyledNode.h"

#include <memory>
#include <string>

namespace kit {

// A node that holds children: an inline or block element, bold or italic
// text, a link or a button (both with a URL), or an image. An element's
// class name names its style in the style sheet; a style of its own, when
// set, takes that style's place.
class StyledElement : public StyledNode {
public:
    explicit StyledElement(Kind kind, std::string className = {})
        : StyledNode(kind)
        , className_(std::move(className))
    {
    }

    const std::string& className() const { return className_; }
    void setClassName(std::string name) { className_ = std::move(name); }
    const std::shared_ptr<const Style>& style() const { return style_; }
    void setStyle(std::shared_ptr<const Style> style) { style_ = std::move(style); }
    // Where a link or button leads; empty for none.
    const std::string& URL() const { return url_; }
    virtual void setURL(std::string url) { url_ = std::move(url); }

    StyledNode* firstChild() const { return firstChild_; }
    StyledNode* lastChild() const { return lastChild_; }
    // The first element, this one or below it, with the class name.
    const StyledElement* elementByClassName(const std::string& name) const;

    void appendHTML(std::string& out) const override;

protected:
    void appendOwnText(std::string& out) const override;

private:
    friend class StyledTree;

    std::string className_;
    std::shared_ptr<const Style> style_;
    std::string url_;
    StyledNode* firstChild_ = nullptr;
    StyledNode* lastChild_ = nullptr;
};

}
