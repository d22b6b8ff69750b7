/*
 * Keeps the process-wide style sheet and resolves named styles, colours and fonts on it. Styles
 * sit in a map keyed by name and state, with a separate key for styles meant for every state;
 * lookup tries the exact state first. Name lookups for colours and fonts go through tables of
 * member pointers, so a subclass's overrides answer them. A shared-instance reset registered at
 * static initialization puts the base sheet back.
 */
#include "kit/ui/StyleSheet.h"

#include "kit/base/SharedInstances.h"

namespace kit {

namespace {

std::shared_ptr<StyleSheet>& globalSlot()
{
    // A function-local static is built on first use, so global() works even when called during
    // other files' static initialization.
    static std::shared_ptr<StyleSheet> sheet = std::make_shared<StyleSheet>();
    return sheet;
}

// Registered styles for every state use a key no state has.
constexpr int anyState = -1;

}

std::shared_ptr<StyleSheet> StyleSheet::global()
{
    return globalSlot();
}

void StyleSheet::setGlobal(std::shared_ptr<StyleSheet> sheet)
{
    // A null argument installs a fresh base sheet, keeping global() non-null; styles registered on
    // the old sheet are not carried over.
    globalSlot() = sheet ? std::move(sheet) : std::make_shared<StyleSheet>();
}

std::shared_ptr<const Style> StyleSheet::style(std::string_view name, ControlState state) const
{
    std::string key(name);
    // Example: a style registered for "button" with no state sits under ("button", -1), so asking
    // for "button" in a state without its own entry finds it.
    if (auto it = styles_.find({ key, static_cast<int>(state) }); it != styles_.end()) return it->second;
    if (auto it = styles_.find({ key, anyState }); it != styles_.end()) return it->second;
    return nullptr;
}

void StyleSheet::setStyle(std::string name, std::shared_ptr<const Style> style, std::optional<ControlState> state)
{
    std::pair<std::string, int> key { std::move(name), state ? static_cast<int>(*state) : anyState };
    // A null style removes only the entry for that exact key; one registered for every state
    // stays.
    if (style)
        styles_[key] = std::move(style);
    else
        styles_.erase(key);
}

EdgeInsets StyleSheet::contentInsets(const Style* style)
{
    return style ? style->contentInsets() : EdgeInsets {};
}

std::optional<Color> StyleSheet::colorNamed(std::string_view name) const
{
    struct Entry {
        std::string_view name;
        Color (StyleSheet::*get)() const;
    };
    // Calling through a pointer to a virtual member still dispatches to the subclass override.
    static constexpr Entry table[] = {
        { "textColor", &StyleSheet::textColor },
        { "highlightedTextColor", &StyleSheet::highlightedTextColor },
        { "linkTextColor", &StyleSheet::linkTextColor },
        { "placeholderTextColor", &StyleSheet::placeholderTextColor },
        { "tableSubTextColor", &StyleSheet::tableSubTextColor },
        { "navigationBarTintColor", &StyleSheet::navigationBarTintColor },
        { "toolbarTintColor", &StyleSheet::toolbarTintColor },
        { "tabBarTintColor", &StyleSheet::tabBarTintColor },
        { "tableBackgroundColor", &StyleSheet::tableBackgroundColor },
        { "tablePlainBackgroundColor", &StyleSheet::tablePlainBackgroundColor },
        { "tableGroupedBackgroundColor", &StyleSheet::tableGroupedBackgroundColor },
        { "tableSeparatorColor", &StyleSheet::tableSeparatorColor },
        { "tableHeaderTextColor", &StyleSheet::tableHeaderTextColor },
        { "tableErrorTextColor", &StyleSheet::tableErrorTextColor },
        { "tableErrorSubtextColor", &StyleSheet::tableErrorSubtextColor },
        { "tableRefreshHeaderBackgroundColor", &StyleSheet::tableRefreshHeaderBackgroundColor },
        { "tableRefreshHeaderTextColor", &StyleSheet::tableRefreshHeaderTextColor },
        { "tableRefreshHeaderTextShadowColor", &StyleSheet::tableRefreshHeaderTextShadowColor },
    };
    for (const auto& e : table)
        if (e.name == name) return (this->*e.get)();
    // These two return optional colours, so they do not fit the table's Color-returning pointers.
    // Their nil result comes back as nullopt, the same as for an unknown name.
    if (name == "tableCellBackgroundColor") return tableCellBackgroundColor();
    if (name == "selectedBackgroundViewColor") return selectedBackgroundViewColor();
    return std::nullopt;
}

std::optional<Font> StyleSheet::fontNamed(std::string_view name) const
{
    struct Entry {
        std::string_view name;
        Font (StyleSheet::*get)() const;
    };
    static constexpr Entry table[] = {
        { "font", &StyleSheet::font },
        { "tableFont", &StyleSheet::tableFont },
        { "tableSmallFont", &StyleSheet::tableSmallFont },
        { "tableSubtitleFont", &StyleSheet::tableSubtitleFont },
        { "messageFont", &StyleSheet::messageFont },
        { "tableHeaderFont", &StyleSheet::tableHeaderFont },
        { "tableRefreshHeaderLastUpdatedFont", &StyleSheet::tableRefreshHeaderLastUpdatedFont },
        { "tableRefreshHeaderStatusFont", &StyleSheet::tableRefreshHeaderStatusFont },
    };
    for (const auto& e : table)
        if (e.name == name) return (this->*e.get)();
    return std::nullopt;
}

namespace {
    // Registers a reset in the Services tier of SharedInstances that calls setGlobal(nullptr). The
    // registration runs during this file's static initialization.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { StyleSheet::setGlobal(nullptr); });
}

}
