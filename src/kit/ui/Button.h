#pragma once

#include "kit/ui/Control.h"
#include "kit/ui/Font.h"

#include <map>
#include <optional>
#include <string>

namespace kit {

class Style;

// A push button: titles, title colours and images per state, and an optional
// style-sheet style name (such as "dropButton:") whose per-state styles give
// its padding and text. A tap is the TouchUpInside event.
class Button : public Control {
public:
    enum class Type { Custom, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

    explicit Button(Rect frame = {});
    static std::shared_ptr<Button> withType(Type type);
    // A button drawn by the style-sheet style `styleName`, titled for the normal state.
    static std::shared_ptr<Button> withStyle(std::string styleName, std::string title = {});

    Type buttonType() const { return type_; }

    // Unset states fall back to the normal state's value.
    std::string title(ControlState state) const;
    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::string currentTitle() const { return title(state()); }
    std::optional<Color> titleColor(ControlState state) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
    // An image name or URL ("bundle://..."), per state.
    std::string image(ControlState state) const;
    void setImage(std::optional<std::string> image, ControlState state = ControlState::Normal);
    std::string backgroundImage(ControlState state) const;
    void setBackgroundImage(std::optional<std::string> image, ControlState state = ControlState::Normal);

    const Font& font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }
    const std::string& styleName() const { return styleName_; }
    void setStyleName(std::string name) { styleName_ = std::move(name); }
    // The global sheet's style for the style name and the state, if any.
    std::shared_ptr<const Style> style(ControlState state) const;
    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(EdgeInsets e) { contentEdgeInsets_ = e; }

    // Simulates a tap: sends TouchUpInside when the button is enabled and
    // shown. Answers whether the tap reached the button.
    bool sendAction();

    // Title width plus the style's content insets (or the content edge insets).
    Size sizeThatFits(Size limit) const override;
    std::string typeName() const override { return "Button"; }

protected:
    std::string describeDetails() const override;

private:
    template<class T>
    static const T* lookup(const std::map<ControlState, T>& m, ControlState s);

    Type type_ = Type::Custom;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, std::string> images_;
    std::map<ControlState, std::string> backgroundImages_;
    Font font_ = Font::boldSystem(15);
    std::string styleName_;
    EdgeInsets contentEdgeInsets_;
};

}
