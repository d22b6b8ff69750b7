/*
 * Computes a style's total content insets and its text description by walking its element chain in
 * order. contentInsets adds up only the elements that take space. describe maps each element
 * through Namer and joins the names with spaces.
 */
#include "kit/ui/Style.h"

namespace kit {

EdgeInsets Style::contentInsets() const
{
    EdgeInsets sum;
    for (const auto& e : elements_) {
        // Shapes, fills, gradients, shadows, text, images, content, parts and blends add nothing.
        // Example: a box with padding 4 and margin 2 on every side plus a border of width 1 gives
        // 7 on each side.
        if (auto box = std::get_if<BoxElement>(&e)) {
            sum += box->padding;
            sum += box->margin;
        } else if (auto inset = std::get_if<InsetElement>(&e)) {
            sum += inset->inset;
        } else if (auto border = std::get_if<BorderElement>(&e)) {
            sum += EdgeInsets::all(border->width);
        }
    }
    return sum;
}

namespace {

// Has one overload per StyleElement alternative, as std::visit requires, so a new element type
// needs one here too.
struct Namer {
    std::string operator()(const ShapeElement& s) const
    {
        return s.kind == ShapeElement::Kind::Rectangle ? "rect" : "rounded(" + formatNumber(s.radius) + ")";
    }
    std::string operator()(const SolidFillElement& f) const { return "fill(" + f.color.describe() + ")"; }
    std::string operator()(const LinearGradientElement& g) const { return "gradient(" + g.top.describe() + ", " + g.bottom.describe() + ")"; }
    std::string operator()(const BorderElement& b) const { return "border(" + b.color.describe() + ", " + formatNumber(b.width) + ")"; }
    std::string operator()(const ShadowElement& s) const { return "shadow(" + s.color.describe() + ", " + formatNumber(s.blur) + ")"; }
    std::string operator()(const InsetElement& i) const
    {
        return "inset(" + formatNumber(i.inset.top) + ", " + formatNumber(i.inset.left) + ", " + formatNumber(i.inset.bottom) + ", "
            + formatNumber(i.inset.right) + ")";
    }
    std::string operator()(const BoxElement& b) const
    {
        // Sides are listed top, left, bottom, right.
        auto e = [](const EdgeInsets& x) {
            return formatNumber(x.top) + ", " + formatNumber(x.left) + ", " + formatNumber(x.bottom) + ", " + formatNumber(x.right);
        };
        std::string s = "box(";
        // Zero parts are left out: padding 4, 0, 4, 0 with no margin gives "box(padding 4, 0, 4,
        // 0)", and a box with neither gives "box()".
        if (b.padding != EdgeInsets {}) s += "padding " + e(b.padding);
        if (b.margin != EdgeInsets {}) s += std::string(b.padding != EdgeInsets {} ? "; " : "") + "margin " + e(b.margin);
        return s + ")";
    }
    std::string operator()(const TextElement& t) const { return "text(" + (t.font ? t.font->describe() : std::string("default")) + ")"; }
    std::string operator()(const ImageElement& i) const { return i.image.empty() ? "image" : "image(" + i.image + ")"; }
    std::string operator()(const ContentElement&) const { return "content"; }
    std::string operator()(const PartElement& p) const { return "part(" + p.name + ")"; }
    std::string operator()(const BlendElement&) const { return "blend"; }
};

}

std::string Style::describe() const
{
    std::string s;
    for (const auto& e : elements_) {
        // A single space goes only between names, so an empty chain gives an empty string.
        if (!s.empty()) s += " ";
        s += std::visit(Namer {}, e);
    }
    return s;
}

}
