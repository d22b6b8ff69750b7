#pragma once

#include "kit/ui/StyleSheet.h"

#include <memory>
#include <optional>
#include <string_view>

namespace cq {

// The application's global style sheet. It keeps nothing of its own: every
// style, font and colour is made afresh at each call, with the font size
// preference and the open forum's bar colour read from the hub at that
// moment. What it does not override keeps the toolkit's default.
//
// Styles for markup, by class name: "quoted0", "quoted1", "quoted2",
// "quotedRoot", "searched", "signature", "lightGray", "inlineImage".
// Control styles, by name and state: "dropButton:", "thumbViewDropdown:",
// "dropdown", "thumbViewNoBorder:", "profileAvatar:", "smallEmbossedButton:",
// "launcherButton:", "launcherButtonImage:".
class DefaultStyleSheet : public kit::StyleSheet {
public:
    DefaultStyleSheet() = default;

    // The frame grey of buttons, thumbnails and inline images.
    static kit::Color frameGray() { return kit::Color::rgb(161, 167, 178); }

    std::shared_ptr<const kit::Style> style(std::string_view name,
        kit::ControlState state = kit::ControlState::Normal) const override;

    kit::Font tableFont() const override;
    kit::Font messageFont() const override;
    // The poster's name in a post header; larger on the tablet.
    virtual kit::Font threadViewUsernameFont() const;

    kit::Color navigationBarTintColor() const override;
    kit::Color toolbarTintColor() const override;
    kit::Color tabBarTintColor() const override;
    kit::Color tableRefreshHeaderBackgroundColor() const override;
    kit::Color tableRefreshHeaderTextColor() const override { return kit::Color::white(); }
    kit::Color tableRefreshHeaderTextShadowColor() const override { return kit::Color::white(0.1); }
    kit::Size tableRefreshHeaderTextShadowOffset() const override { return { 0, 1 }; }
    kit::Font tableRefreshHeaderLastUpdatedFont() const override { return kit::Font::system(12); }
    kit::Font tableRefreshHeaderStatusFont() const override { return kit::Font::boldSystem(13); }
    std::string tableRefreshHeaderArrowImage() const override;
    kit::Color tableErrorTextColor() const override { return kit::Color::white(); }
    kit::Color tableBackgroundColor() const override { return kit::Color::white(); }
    std::optional<kit::Color> tableCellBackgroundColor() const override { return kit::Color::white(); }
    kit::Color tablePlainBackgroundColor() const override { return kit::Color::darkGray(); }
    std::optional<kit::Color> selectedBackgroundViewColor() const override { return std::nullopt; }

    // The program's own colours.
    virtual kit::Color grayColor() const { return kit::Color::rgb(172, 172, 172); }
    virtual kit::Color threadViewPostHeaderBackgroundColor() const { return kit::Color::rgb(238, 240, 245); }
    virtual kit::Color threadViewPostHeaderSelectedBackgroundColor() const { return kit::Color::rgb(255, 255, 204); }
    virtual kit::Color threadViewUsernameTextColor() const { return kit::Color::black(); }
    virtual kit::Color threadViewPostTitleTextColor() const { return kit::Color::black(); }
    virtual kit::Color threadViewUserTitleTextColor() const { return kit::Color::black(); }
    virtual kit::Color threadViewUserJoinDateTextColor() const { return kit::Color::black(); }
    virtual kit::Color threadViewUserPostsTextColor() const { return kit::Color::black(); }
    virtual kit::Color threadViewDateTextColor() const;
    virtual kit::Color forumViewThreadDateTextColor() const { return kit::Color::blue(); }

    // The names above, for code that holds only a kit::StyleSheet.
    std::optional<kit::Color> colorNamed(std::string_view name) const override;
    std::optional<kit::Font> fontNamed(std::string_view name) const override;

private:
    // pFontSize as a column of the font table: 0..4, anything else 2.
    static int fontColumn();
};

}
