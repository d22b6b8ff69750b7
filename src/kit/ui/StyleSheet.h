#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Color.h"
#include "kit/ui/Control.h"
#include "kit/ui/Font.h"
#include "kit/ui/Style.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kit {

// The global style sheet: named styles, fonts and colours. The base sheet
// holds the toolkit's defaults; the application installs a subclass that
// overrides what it needs. Markup names its styles by class, so styles are
// looked up by name and control state.
class StyleSheet : public Object {
public:
    StyleSheet() = default;

    // Never null: the base sheet until another is installed.
    static std::shared_ptr<StyleSheet> global();
    // Null restores the base sheet.
    static void setGlobal(std::shared_ptr<StyleSheet> sheet);

    // A named style for a state, or null. The base looks in the registered
    // styles: first the exact state, then the style registered for any state.
    virtual std::shared_ptr<const Style> style(std::string_view name, ControlState state = ControlState::Normal) const;
    // Registers a style; no state means every state.
    void setStyle(std::string name, std::shared_ptr<const Style> style, std::optional<ControlState> state = std::nullopt);

    // What a style adds around its content; zero for no style.
    static EdgeInsets contentInsets(const Style* style);
    static EdgeInsets contentInsets(const std::shared_ptr<const Style>& style) { return contentInsets(style.get()); }

    // The toolkit's variables, for subclasses to override.
    virtual Font font() const { return Font::system(14); }
    virtual Font tableFont() const { return Font::boldSystem(17); }
    virtual Font tableSmallFont() const { return Font::boldSystem(15); }
    virtual Font tableSubtitleFont() const { return Font::system(14); }
    virtual Font messageFont() const { return Font::system(15); }
    virtual Font tableHeaderFont() const { return Font::boldSystem(17); }
    virtual Color textColor() const { return Color::black(); }
    virtual Color highlightedTextColor() const { return Color::white(); }
    virtual Color linkTextColor() const { return Color::rgb(87, 107, 149); }
    virtual Color placeholderTextColor() const { return Color::white(0.7); }
    virtual Color tableSubTextColor() const { return Color::gray(); }
    virtual Color navigationBarTintColor() const { return Color::rgb(119, 140, 168); }
    virtual Color toolbarTintColor() const { return navigationBarTintColor(); }
    virtual Color tabBarTintColor() const { return navigationBarTintColor(); }
    virtual Color tableBackgroundColor() const { return Color::white(); }
    virtual Color tablePlainBackgroundColor() const { return Color::white(); }
    virtual Color tableGroupedBackgroundColor() const { return Color::rgb(197, 204, 212); }
    virtual Color tableSeparatorColor() const { return Color::white(0.88); }
    virtual Color tableHeaderTextColor() const { return Color::rgb(76, 86, 108); }
    virtual Color tableErrorTextColor() const { return Color::gray(); }
    virtual Color tableErrorSubtextColor() const { return Color::gray(); }
    // Nil means the cells keep their own background.
    virtual std::optional<Color> tableCellBackgroundColor() const { return std::nullopt; }
    // Nil means the platform's standard selection.
    virtual std::optional<Color> selectedBackgroundViewColor() const { return std::nullopt; }
    virtual Color tableRefreshHeaderBackgroundColor() const { return Color::rgb(226, 231, 237); }
    virtual Color tableRefreshHeaderTextColor() const { return Color::rgb(109, 128, 153); }
    virtual Color tableRefreshHeaderTextShadowColor() const { return Color::white(0.9); }
    virtual Size tableRefreshHeaderTextShadowOffset() const { return { 0, 1 }; }
    virtual Font tableRefreshHeaderLastUpdatedFont() const { return Font::system(12); }
    virtual Font tableRefreshHeaderStatusFont() const { return Font::boldSystem(13); }
    virtual std::string tableRefreshHeaderArrowImage() const { return "bundle://Loomkit.bundle/images/blueArrow.png"; }

    // Variables by name, for code that knows a subclass's own names. The
    // base answers the toolkit's names above; a subclass adds its own and
    // falls back to this.
    virtual std::optional<Color> colorNamed(std::string_view name) const;
    virtual std::optional<Font> fontNamed(std::string_view name) const;

private:
    std::map<std::pair<std::string, int>, std::shared_ptr<const Style>, std::less<>> styles_;
};

}
