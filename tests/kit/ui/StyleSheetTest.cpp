/*
 * Tests StyleSheet: styles kept by name and control state, content insets summed from a style's
 * elements, a global sheet that a subclass can replace and whose named fonts and colours follow
 * its overridden methods, and a Button sized by its style. The fixture clears the global sheet and
 * the shared TextMeasurer before each test and the sheet again after, so no test sees another's
 * sheet.
 */
#include "kit/ui/Button.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TextMeasurer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kit;

namespace {

const Color frameGrey = Color::rgb(161, 167, 178);

// Only insets, borders and padding add to content insets, in order; shape, shadow, fill and text
// add nothing. Top: 0.25 - 0.25 + 1 + 2 + 11 = 14; left 1 + 10 = 11; bottom 1 + 9 = 10; right 1 +
// 10 = 11.
std::shared_ptr<const Style> dropButtonNormal()
{
    return Style::of({ ShapeElement::rounded(8), ShadowElement { Color::black().withAlpha(0.7), 3, { 2, 2 } },
        InsetElement { EdgeInsets::all(0.25) }, SolidFillElement { Color::white() }, InsetElement { EdgeInsets::all(-0.25) },
        BorderElement { frameGrey, 1 }, InsetElement { { 2, 0, 0, 0 } }, BoxElement::withPadding({ 11, 10, 9, 10 }),
        TextElement { .font = Font::system(14), .color = Color::rgb(87, 107, 149), .shadowColor = Color::white(1, 0.4), .shadowOffset = { 0, -1 } } });
}

// The leading {3, 3, 0, 0} inset moves the content 3 down and right: insets (17, 14, 10, 11).
std::shared_ptr<const Style> dropButtonHighlighted()
{
    return Style::of({ InsetElement { { 3, 3, 0, 0 } }, ShapeElement::rounded(8), SolidFillElement { Color::white() },
        BorderElement { frameGrey, 1 }, InsetElement { { 2, 0, 0, 0 } }, BoxElement::withPadding({ 11, 10, 9, 10 }),
        TextElement { .font = Font::system(14), .color = std::nullopt, .shadowColor = std::nullopt, .shadowOffset = {} } });
}

class StyleSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StyleSheet::setGlobal(nullptr);
        TextMeasurer::setShared(nullptr);
    }
    void TearDown() override { StyleSheet::setGlobal(nullptr); }
};

TEST_F(StyleSheetTest, StylesAreFoundByNameAndStateWithAnAnyStateFallback)
{
    auto sheet = std::make_shared<StyleSheet>();
    auto normal = dropButtonNormal();
    auto highlighted = dropButtonHighlighted();
    auto quote = Style::of({ BoxElement::withPadding({ 5, 13, 5, 13 }), ShapeElement::rounded(6) });
    // A style set with a state applies only to that state; one set without a state, as on the next
    // lines, answers for every state.
    sheet->setStyle("dropButton:", normal, ControlState::Normal);
    sheet->setStyle("dropButton:", highlighted, ControlState::Highlighted);
    sheet->setStyle("quoted0", quote);

    EXPECT_EQ(sheet->style("dropButton:", ControlState::Normal), normal);
    EXPECT_EQ(sheet->style("dropButton:", ControlState::Highlighted), highlighted);
    // A name with only state-specific styles has nothing to fall back on.
    EXPECT_EQ(sheet->style("dropButton:", ControlState::Selected), nullptr) << "no style for other states";
    EXPECT_EQ(sheet->style("quoted0", ControlState::Selected), quote);
    EXPECT_EQ(sheet->style("quoted0"), quote);
    EXPECT_EQ(sheet->style("quoted9"), nullptr);
    EXPECT_EQ(sheet->style("dropButton"), nullptr) << "the colon is part of the name";
}

TEST_F(StyleSheetTest, ContentInsetsSumPaddingInsetsBordersAndMargins)
{
    struct Case {
        const char* name;
        std::shared_ptr<const Style> style;
        EdgeInsets expected;
    };
    // Padding and border: 5 + 1 and 13 + 1. Two borders: 1 + 2 = 3 on each side. A negative margin
    // is counted as it is.
    const Case cases[] = {
        { "no style", nullptr, {} },
        { "padding and border", Style::of({ BoxElement::withPadding({ 5, 13, 5, 13 }), BorderElement { Color::gray(), 1 } }), { 6, 14, 6, 14 } },
        { "opposite insets cancel, shadow and text add nothing", dropButtonNormal(), { 14, 11, 10, 11 } },
        { "a pressed shift counts", dropButtonHighlighted(), { 17, 14, 10, 11 } },
        { "a negative margin", Style::of({ BoxElement::withMargin({ -7, 0, 11, 0 }), ShapeElement::rounded(8) }), { -7, 0, 11, 0 } },
        { "two borders", Style::of({ BorderElement { Color::black(), 1 }, BorderElement { Color::black(), 2 } }), EdgeInsets::all(3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StyleSheet::contentInsets(c.style), c.expected);
    }
}

class AppSheet : public StyleSheet {
public:
    Font tableFont() const override { return Font::boldSystem(23); }
    std::optional<Color> selectedBackgroundViewColor() const override { return Color::yellow(); }
    std::optional<Color> colorNamed(std::string_view name) const override
    {
        if (name == "grayColor") return Color::rgb(172, 172, 172);
        return StyleSheet::colorNamed(name);
    }
};

TEST_F(StyleSheetTest, AnInstalledSubclassAnswersByMethodAndByNameUntilReplaced)
{
    auto base = StyleSheet::global();
    EXPECT_EQ(base->tableFont(), Font::boldSystem(17));
    EXPECT_FALSE(base->selectedBackgroundViewColor());
    EXPECT_FALSE(base->colorNamed("grayColor"));

    StyleSheet::setGlobal(std::make_shared<AppSheet>());
    auto sheet = StyleSheet::global();
    // Asking by name reaches AppSheet's overridden tableFont.
    EXPECT_EQ(sheet->fontNamed("tableFont"), Font::boldSystem(23)) << "names follow the overridden methods";
    EXPECT_EQ(sheet->colorNamed("selectedBackgroundViewColor"), Color::yellow());
    EXPECT_EQ(sheet->colorNamed("grayColor"), Color::rgb(172, 172, 172));
    // Names a subclass does not override still answer from the base methods.
    EXPECT_EQ(sheet->colorNamed("linkTextColor"), base->linkTextColor());

    // nullptr brings back the default sheet, whose table font is bold 17.
    StyleSheet::setGlobal(nullptr);
    EXPECT_EQ(StyleSheet::global()->tableFont(), Font::boldSystem(17));
}

TEST_F(StyleSheetTest, AStyledButtonSizesToItsTitlePlusTheStylesInsets)
{
    auto sheet = std::make_shared<StyleSheet>();
    sheet->setStyle("dropButton:", dropButtonNormal(), ControlState::Normal);
    StyleSheet::setGlobal(sheet);
    auto button = Button::withStyle("dropButton:", "Next");
    // sizeToFit sets the frame to the title's size plus the style's insets, in whole points: width
    // 28 + 11 + 11 = 50, height 16.8 + 14 + 10 = 40.8, which becomes 41.
    button->sizeToFit();
    // "Next" in 14 points: 4 x 7 wide, 16.8 high; insets (14, 11, 10, 11).
    EXPECT_EQ(button->frame().size(), (Size { 50, 41 }));
    // Only a Normal style was set, and a state-specific style has no fallback.
    EXPECT_EQ(button->style(ControlState::Selected), nullptr);
}

TEST_F(StyleSheetTest, GreysAreThePlatformsNamedLevels)
{
    // Named greys are whites at fixed levels; describe prints components as 0 to 255 integers with
    // the alpha.
    EXPECT_EQ(Color::gray(), Color::white(0.5));
    EXPECT_EQ(Color::lightGray(), Color::white(0.667));
    EXPECT_EQ(Color::darkGray(), Color::white(0.333));
    EXPECT_EQ(Color::rgb(40, 109, 160).describe(), "rgba(40,109,160,1)");
}

}
