#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/View.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kit {

class Style;

// The elements a style is made of, outermost first.
struct ShapeElement {
    enum class Kind { Rectangle, RoundedRectangle };
    Kind kind = Kind::Rectangle;
    double radius = 0;
    static ShapeElement rect() { return {}; }
    static ShapeElement rounded(double radius) { return { Kind::RoundedRectangle, radius }; }
    bool operator==(const ShapeElement&) const = default;
};
struct SolidFillElement {
    Color color;
    bool operator==(const SolidFillElement&) const = default;
};
struct LinearGradientElement {
    Color top;
    Color bottom;
    bool operator==(const LinearGradientElement&) const = default;
};
struct BorderElement {
    Color color;
    double width = 1;
    bool operator==(const BorderElement&) const = default;
};
struct ShadowElement {
    Color color;
    double blur = 0;
    Size offset;
    bool operator==(const ShadowElement&) const = default;
};
struct InsetElement {
    EdgeInsets inset;
    bool operator==(const InsetElement&) const = default;
};
struct BoxElement {
    EdgeInsets padding;
    EdgeInsets margin;
    static BoxElement withPadding(EdgeInsets p) { return { p, {} }; }
    static BoxElement withMargin(EdgeInsets m) { return { {}, m }; }
    bool operator==(const BoxElement&) const = default;
};
struct TextElement {
    enum class VerticalAlignment { Top, Center, Bottom };
    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<Color> shadowColor;
    Size shadowOffset;
    TextAlignment alignment = TextAlignment::Center;
    VerticalAlignment verticalAlignment = VerticalAlignment::Center;
    double minimumFontSize = 0;
    int numberOfLines = 1;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    bool operator==(const TextElement&) const = default;
};
struct ImageElement {
    std::string image;           // a URL; empty: the control's own image
    ContentMode contentMode = ContentMode::ScaleToFill;
    std::optional<Size> size;    // empty: the image's natural size
    bool operator==(const ImageElement&) const = default;
};
// The element's own content (a styled view's subviews) drawn here.
struct ContentElement {
    bool operator==(const ContentElement&) const = default;
};
// A named part drawn with its own style (a launcher tile's "image").
struct PartElement {
    std::string name;
    std::shared_ptr<const Style> style;
    bool operator==(const PartElement&) const = default;
};
// What follows is composited with the blend mode.
struct BlendElement {
    enum class Mode { Normal, SourceAtop, Multiply };
    Mode mode = Mode::Normal;
    std::shared_ptr<const Style> style;
    bool operator==(const BlendElement&) const = default;
};

using StyleElement = std::variant<ShapeElement, SolidFillElement, LinearGradientElement, BorderElement,
    ShadowElement, InsetElement, BoxElement, TextElement, ImageElement, ContentElement, PartElement, BlendElement>;

// An ordered chain of style elements; a presenter draws it outermost first.
class Style : public Object {
public:
    Style() = default;
    Style(std::initializer_list<StyleElement> elements)
        : elements_(elements)
    {
    }
    static std::shared_ptr<const Style> of(std::initializer_list<StyleElement> elements)
    {
        return std::make_shared<const Style>(elements);
    }

    const std::vector<StyleElement>& elements() const { return elements_; }
    Style& add(StyleElement e)
    {
        elements_.push_back(std::move(e));
        return *this;
    }
    // The first element of a kind, or null.
    template<class T>
    const T* first() const
    {
        for (const auto& e : elements_)
            if (auto p = std::get_if<T>(&e)) return p;
        return nullptr;
    }
    template<class T>
    std::size_t count() const
    {
        std::size_t n = 0;
        for (const auto& e : elements_) n += std::holds_alternative<T>(e);
        return n;
    }

    // What the chain adds around its content: box padding and margins,
    // insets (negative ones take away) and border widths, summed.
    EdgeInsets contentInsets() const;

    // "rounded(8) shadow fill border inset box text", for tests and presenters.
    std::string describe() const;

private:
    std::vector<StyleElement> elements_;
};

}
