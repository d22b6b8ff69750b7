/*
 * Implements a push button whose titles, title colours, images and background images are kept per
 * control state, each getter falling back to the normal state's entry through lookup. A style
 * name, when set, pulls per-state styles from the global style sheet, which then supply the font
 * and padding that sizeThatFits measures with. A tap goes through the control's action list as a
 * TouchUpInside event.
 */
#include "kit/ui/Button.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TextMeasurer.h"

#include <cmath>

namespace kit {

Button::Button(Rect frame)
    : Control(frame)
{
}

std::shared_ptr<Button> Button::withType(Type type)
{
    auto b = std::make_shared<Button>();
    b->type_ = type;
    return b;
}

std::shared_ptr<Button> Button::withStyle(std::string styleName, std::string title)
{
    auto b = std::make_shared<Button>();
    b->styleName_ = std::move(styleName);
    if (!title.empty()) b->setTitle(std::move(title));
    return b;
}

// Tries the exact state, then Normal, then gives null; with only a Normal title "OK",
// title(Highlighted) returns "OK".
template<class T>
const T* Button::lookup(const std::map<ControlState, T>& m, ControlState s)
{
    if (auto it = m.find(s); it != m.end()) return &it->second;
    if (auto it = m.find(ControlState::Normal); it != m.end()) return &it->second;
    return nullptr;
}

namespace {

// An empty optional erases the state's entry, so that state falls back to the normal one again.
template<class T>
void store(std::map<ControlState, T>& m, std::optional<T> v, ControlState s)
{
    if (v)
        m[s] = std::move(*v);
    else
        m.erase(s);
}

}

std::string Button::title(ControlState state) const
{
    auto p = lookup(titles_, state);
    return p ? *p : std::string();
}

void Button::setTitle(std::optional<std::string> title, ControlState state)
{
    // Marks the button for redraw, then stores or clears the title for the state.
    setNeedsDisplay();
    store(titles_, std::move(title), state);
}

std::optional<Color> Button::titleColor(ControlState state) const
{
    auto p = lookup(titleColors_, state);
    return p ? std::optional<Color>(*p) : std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, ControlState state)
{
    store(titleColors_, color, state);
}

std::string Button::image(ControlState state) const
{
    auto p = lookup(images_, state);
    return p ? *p : std::string();
}

void Button::setImage(std::optional<std::string> image, ControlState state)
{
    setNeedsDisplay();
    store(images_, std::move(image), state);
}

std::string Button::backgroundImage(ControlState state) const
{
    auto p = lookup(backgroundImages_, state);
    return p ? *p : std::string();
}

void Button::setBackgroundImage(std::optional<std::string> image, ControlState state)
{
    store(backgroundImages_, std::move(image), state);
}

std::shared_ptr<const Style> Button::style(ControlState state) const
{
    if (styleName_.empty()) return nullptr;
    // No style name means no style, without asking the sheet.
    return StyleSheet::global()->style(styleName_, state);
}

bool Button::sendAction()
{
    // A disabled button, or one hidden itself or through an ancestor, takes no tap and sends
    // nothing.
    if (!isEnabled() || isHiddenInTree()) return false;
    sendActionsForControlEvent(ControlEvent::TouchUpInside);
    return true;
}

// The limit is ignored. The font comes from the style's first text element when it has one, the
// insets from the style or else from contentEdgeInsets.
Size Button::sizeThatFits(Size) const
{
    auto measurer = TextMeasurer::shared();
    auto st = style(ControlState::Normal);
    Font font = font_;
    if (st)
        if (auto text = st->first<TextElement>(); text && text->font) font = *text->font;
    EdgeInsets insets = st ? StyleSheet::contentInsets(st) : contentEdgeInsets_;
    auto title = this->title(ControlState::Normal);
    // An empty title adds no width but the height still counts one line.
    double w = title.empty() ? 0 : measurer->width(title, font);
    double h = measurer->lineHeight(font);
    // The small subtraction keeps rounding noise from adding a point: 60.0000000001 becomes 60,
    // while 60.4 becomes 61.
    return { std::ceil(w + insets.horizontal() - 1e-9), std::ceil(h + insets.vertical() - 1e-9) };
}

std::string Button::describeDetails() const
{
    // Uses the title for the current state, then the style name, then the control's own flags.
    std::string s = "\"" + title(state()) + "\"";
    if (!styleName_.empty()) s += " style=" + styleName_;
    if (auto c = Control::describeDetails(); !c.empty()) s += " " + c;
    return s;
}

}
