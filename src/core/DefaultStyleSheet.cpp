/*
 * Answers the toolkit's style-sheet queries for the application. style() turns a style name and
 * control state into a newly built chain of style elements, and hands any name it does not know to
 * kit::StyleSheet with the same state. Fonts take their size from small tables indexed by
 * fontColumn(), and the bar tints come from DataManager, so both follow the settings at the moment
 * of the call. colorNamed() and fontNamed() map string names onto the getters through this object,
 * so a subclass's overrides are what they return.
 */
#include "core/DefaultStyleSheet.h"

#include "core/DataManager.h"
#include "kit/base/Device.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace cq {

using kit::BlendElement;
using kit::BorderElement;
using kit::BoxElement;
using kit::Color;
using kit::ContentElement;
using kit::ControlState;
using kit::EdgeInsets;
using kit::Font;
using kit::ImageElement;
using kit::InsetElement;
using kit::LinearGradientElement;
using kit::PartElement;
using kit::ShadowElement;
using kit::ShapeElement;
using kit::SolidFillElement;
using kit::Style;
using kit::StyleElement;
using kit::TextElement;

namespace {

// Moves each element into a new Style in the order listed, so every builder below sets the chain's
// order purely by the order of its vector.
std::shared_ptr<const Style> chain(std::vector<StyleElement> elements)
{
    auto style = std::make_shared<Style>();
    for (auto& e : elements)
        style->add(std::move(e));
    return style;
}

bool isPressedOrPicked(ControlState state)
{
    return state == ControlState::Highlighted || state == ControlState::Selected;
}

// Text pressed into the surface: a faint white shadow above.
TextElement engravedText(const Font& font, const Color& color)
{
    TextElement text;
    text.font = font;
    text.color = color;
    text.shadowColor = Color::white(1, 0.4);
    text.shadowOffset = { 0, -1 };
    return text;
}

// A nullopt font leaves the element's font unset, so a style such as lightGray changes only the
// colour.
TextElement plainText(std::optional<Font> font, Color color)
{
    TextElement text;
    text.font = std::move(font);
    text.color = color;
    return text;
}

// The raised white frame of drop buttons and drop-down boxes, up to (not
// including) their padding. Pressed, the frame loses its shadow and moves
// 3 points right and down.
std::vector<StyleElement> dropFrame(ControlState state)
{
    const Color frame = DefaultStyleSheet::frameGray();
    // Only Highlighted takes the pressed form; every other state gets the raised one, which is why
    // dropdown passes Normal and the stateful names turn other states away first.
    if (state == ControlState::Highlighted) {
        return {
            InsetElement { { 3, 3, 0, 0 } },
            ShapeElement::rounded(8),
            SolidFillElement { Color::white() },
            BorderElement { frame, 1 },
            InsetElement { { 2, 0, 0, 0 } },
        };
    }
    // The fill is drawn 0.25 inside the shape, and the -0.25 inset restores the bounds before the
    // border, so the border follows the shape's outer edge.
    return {
        ShapeElement::rounded(8),
        ShadowElement { Color::black().withAlpha(0.7), 3, { 2, 2 } },
        InsetElement { EdgeInsets::all(0.25) },
        SolidFillElement { Color::white() },
        InsetElement { EdgeInsets::all(-0.25) },
        BorderElement { frame, 1 },
        InsetElement { { 2, 0, 0, 0 } },
    };
}

ImageElement fittedImage()
{
    ImageElement image;
    image.contentMode = kit::ContentMode::AspectFit;
    return image;
}

// Padded, rounded box with a 1-point gray border; the quoted levels differ only in fill, from
// (230, 237, 245) for the outermost down to (200, 221, 245).
std::shared_ptr<const Style> quoteBox(const Color& fill)
{
    return chain({
        BoxElement::withPadding({ 5, 13, 5, 13 }),
        ShapeElement::rounded(6),
        SolidFillElement { fill },
        BorderElement { Color::gray(), 1 },
    });
}

} // namespace

// Compares the name against each known style in turn and builds the first match. Stateful names
// answer nullptr for states other than Normal and Highlighted, meaning no style for that state;
// names not listed here go to the base sheet.
std::shared_ptr<const Style> DefaultStyleSheet::style(std::string_view name, ControlState state) const
{
    const Color frame = frameGray();
    const bool normal = state == ControlState::Normal;
    const bool highlighted = state == ControlState::Highlighted;

    // Markup styles take no state.
    if (name == "quoted0" || name == "quotedRoot")
        return quoteBox(Color::rgb(230, 237, 245));
    if (name == "quoted1")
        return quoteBox(Color::rgb(215, 229, 245));
    if (name == "quoted2")
        return quoteBox(Color::rgb(200, 221, 245));
    if (name == "searched")
        return chain({ plainText(Font::boldSystem(14), Color::red()) });
    if (name == "signature")
        return chain({ plainText(Font::system(10), Color::rgb(85, 85, 85)) });
    if (name == "lightGray")
        return chain({ plainText(std::nullopt, Color::lightGray()) });
    // Inline images get a 5-point inset and a frame-gray border around the content.
    if (name == "inlineImage")
        return chain({ InsetElement { EdgeInsets::all(5) }, BorderElement { frame, 1 }, ContentElement {} });

    // The raised or pressed frame, then padding, then the label in the sheet's font and link
    // colour with the engraved shadow.
    if (name == "dropButton:") {
        if (!normal && !highlighted)
            return nullptr;
        auto elements = dropFrame(state);
        elements.push_back(BoxElement::withPadding({ 11, 10, 9, 10 }));
        elements.push_back(engravedText(font(), linkTextColor()));
        return chain(std::move(elements));
    }
    if (name == "thumbViewDropdown:") {
        if (!normal && !highlighted)
            return nullptr;
        auto elements = dropFrame(state);
        elements.push_back(BoxElement::withPadding({ 3, 2, 1, 2 }));
        elements.push_back(fittedImage());
        return chain(std::move(elements));
    }
    // Ignores state: a drop-down box always shows the raised frame, with the view's own content
    // inside.
    if (name == "dropdown") {
        auto elements = dropFrame(ControlState::Normal);
        elements.push_back(BoxElement::withPadding({ 3, 2, 1, 2 }));
        elements.push_back(ContentElement {});
        return chain(std::move(elements));
    }
    if (name == "thumbViewNoBorder:")
        return chain({ fittedImage() });
    // Same for every state: a square frame with a shadow offset (3, 3), a 5-point inset, a border
    // and a fitted image.
    if (name == "profileAvatar:") {
        return chain({
            ShapeElement::rect(),
            ShadowElement { Color::black().withAlpha(0.7), 3, { 3, 3 } },
            InsetElement { EdgeInsets::all(5) },
            BorderElement { frame, 1 },
            BoxElement::withPadding({ 3, 2, 1, 2 }),
            fittedImage(),
        });
    }
    // Pressed: white text, a grey-blue gradient and a white shadow at alpha 0.9. Normal:
    // link-coloured text, a white-to-blue-gray gradient and the same shadow at alpha 0, so it is
    // invisible while both states keep one element list.
    if (name == "smallEmbossedButton:") {
        if (!normal && !highlighted)
            return nullptr;
        auto text = engravedText(font(), highlighted ? Color::white() : linkTextColor());
        return chain({
            ShapeElement::rounded(8),
            InsetElement { { 0, 0, 1, 0 } },
            ShadowElement { Color::white(1, highlighted ? 0.9 : 0), 1, { 0, 1 } },
            highlighted ? LinearGradientElement { Color::rgb(225, 225, 225), Color::rgb(196, 201, 221) }
                        : LinearGradientElement { Color::white(), Color::rgb(216, 221, 231) },
            BorderElement { frame, 1 },
            BoxElement::withPadding({ 8, 10, 7, 10 }),
            text,
        });
    }
    // A minimum font size equal to the 11-point font keeps the label from shrinking; long titles
    // truncate at the tail over at most two lines, centred at the bottom, with no shadow.
    if (name == "launcherButton:") {
        TextElement text;
        text.font = Font::boldSystem(11);
        text.color = Color::rgb(180, 180, 180);
        text.minimumFontSize = 11;
        text.shadowColor = std::nullopt;
        text.shadowOffset = { 0, 0 };
        text.alignment = kit::TextAlignment::Center;
        text.verticalAlignment = TextElement::VerticalAlignment::Bottom;
        text.lineBreakMode = kit::LineBreakMode::TruncateTail;
        text.numberOfLines = 2;
        // The picture is a named part built by this same method with the button's own state, so a
        // pressed or selected button darkens its tile.
        return chain({ PartElement { "image", style("launcherButtonImage:", state) }, text });
    }
    if (name == "launcherButtonImage:") {
        ImageElement image;
        image.contentMode = kit::ContentMode::Center;
        // The picture is centred, not scaled, in a rounded shape; the SourceAtop blend appended
        // below paints the half-black fill only over pixels already drawn, so transparent parts of
        // the tile stay clear.
        std::vector<StyleElement> elements {
            BoxElement::withMargin({ -7, 0, 11, 0 }),
            ShapeElement::rounded(8),
            image,
        };
        // A pressed or picked tile darkens its picture.
        if (isPressedOrPicked(state))
            elements.push_back(BlendElement { BlendElement::Mode::SourceAtop,
                chain({ SolidFillElement { Color::black().withAlpha(0.5) } }) });
        return chain(std::move(elements));
    }
    return kit::StyleSheet::style(name, state);
}

// Reads the preference on every call. Values 0 to 4 pass through; anything else, such as -1 or 7,
// becomes 2, so the tables below are never indexed out of range.
int DefaultStyleSheet::fontColumn()
{
    int size = DataManager::sharedDataManager().pFontSize();
    return size >= 0 && size <= 4 ? size : 2;
}

Font DefaultStyleSheet::tableFont() const
{
    // Column 0 gives 11 points and each step adds 3: the default column 2 gives 17.
    static constexpr std::array<double, 5> sizes { 11, 14, 17, 20, 23 };
    return Font::boldSystem(sizes[fontColumn()]);
}

Font DefaultStyleSheet::messageFont() const
{
    static constexpr std::array<double, 5> sizes { 9, 11, 13, 15, 17 };
    return Font::system(sizes[fontColumn()]);
}

Font DefaultStyleSheet::threadViewUsernameFont() const
{
    // The tablet row is 8 points larger at each column: column 3 gives 16 on a phone and 24 on a
    // tablet.
    static constexpr std::array<double, 5> phone { 10, 12, 14, 16, 18 };
    static constexpr std::array<double, 5> tablet { 18, 20, 22, 24, 26 };
    int column = fontColumn();
    return Font::system(kit::Device::current().isTablet() ? tablet[column] : phone[column]);
}

// Read from DataManager at each call, so the tint follows whatever the hub holds now; the toolbar,
// tab bar and refresh header use the same colour.
Color DefaultStyleSheet::navigationBarTintColor() const
{
    return DataManager::sharedDataManager().navbarTint();
}

Color DefaultStyleSheet::toolbarTintColor() const
{
    return DataManager::sharedDataManager().navbarTint();
}

Color DefaultStyleSheet::tabBarTintColor() const
{
    return DataManager::sharedDataManager().navbarTint();
}

Color DefaultStyleSheet::tableRefreshHeaderBackgroundColor() const
{
    return DataManager::sharedDataManager().navbarTint();
}

std::string DefaultStyleSheet::tableRefreshHeaderArrowImage() const
{
    return "bundle://Loomkit.bundle/images/whiteArrow.png";
}

Color DefaultStyleSheet::threadViewDateTextColor() const
{
    return kit::Device::current().isTablet() ? Color::white() : Color::blue();
}

std::optional<Color> DefaultStyleSheet::colorNamed(std::string_view name) const
{
    using Getter = Color (DefaultStyleSheet::*)() const;
    // Built once, on first use; each name maps to a getter declared in the header.
    static const std::pair<std::string_view, Getter> own[] = {
        { "grayColor", &DefaultStyleSheet::grayColor },
        { "threadViewPostHeaderBackgroundColor", &DefaultStyleSheet::threadViewPostHeaderBackgroundColor },
        { "threadViewPostHeaderSelectedBackgroundColor", &DefaultStyleSheet::threadViewPostHeaderSelectedBackgroundColor },
        { "threadViewUsernameTextColor", &DefaultStyleSheet::threadViewUsernameTextColor },
        { "threadViewPostTitleTextColor", &DefaultStyleSheet::threadViewPostTitleTextColor },
        { "threadViewUserTitleTextColor", &DefaultStyleSheet::threadViewUserTitleTextColor },
        { "threadViewUserJoinDateTextColor", &DefaultStyleSheet::threadViewUserJoinDateTextColor },
        { "threadViewUserPostsTextColor", &DefaultStyleSheet::threadViewUserPostsTextColor },
        { "threadViewDateTextColor", &DefaultStyleSheet::threadViewDateTextColor },
        { "forumViewThreadDateTextColor", &DefaultStyleSheet::forumViewThreadDateTextColor },
        { "navigationBarTintColor", &DefaultStyleSheet::navigationBarTintColor },
        { "toolbarTintColor", &DefaultStyleSheet::toolbarTintColor },
        { "tabBarTintColor", &DefaultStyleSheet::tabBarTintColor },
        { "tableRefreshHeaderBackgroundColor", &DefaultStyleSheet::tableRefreshHeaderBackgroundColor },
    };
    // Linear search of the table; calling through the member pointer dispatches virtually, so a
    // subclass override of a getter is what colorNamed returns.
    for (const auto& [key, getter] : own)
        if (key == name)
            return (this->*getter)();
    return kit::StyleSheet::colorNamed(name);
}

std::optional<Font> DefaultStyleSheet::fontNamed(std::string_view name) const
{
    if (name == "threadViewUsernameFont")
        return threadViewUsernameFont();
    if (name == "tableFont")
        return tableFont();
    if (name == "messageFont")
        return messageFont();
    return kit::StyleSheet::fontNamed(name);
}

}
