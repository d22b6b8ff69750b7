/*
 * Tests the application's default style sheet as installed globally for the toolkit. It covers
 * fonts sized by the hub's font-size preference and the device idiom, per-state button styles,
 * launcher and quote styles, and colours that follow the forum tint. The fixture's setIdiom and
 * setFontSize change the inputs. Tests read the global sheet either as DefaultStyleSheet or
 * through the toolkit's name-based lookups, and both must agree. Small subclasses act as an
 * edition's own sheet, to check which values it overrides and which still come from the hub.
 */
#include "StyleSheetFixture.h"

#include "kit/ui/Style.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableTextItemCell.h"

#include <memory>

using cq::DataManager;
using cq::DefaultStyleSheet;
using kit::Color;
using kit::ControlState;
using kit::StyleSheet;

namespace {

// Null when the global sheet is not a DefaultStyleSheet, which the ASSERT_TRUE checks catch.
std::shared_ptr<DefaultStyleSheet> globalSheet()
{
    return std::dynamic_pointer_cast<DefaultStyleSheet>(StyleSheet::global());
}

class DefaultStyleSheetTest : public StyleSheetFixture { };

// One row of expected point sizes for the table, message and thread-view username fonts at one
// font-size preference and idiom.
struct FontCase {
    int fontSize;
    kit::Idiom idiom;
    double table;
    double message;
    double username;
};

// Preferences -1 and 5 are out of range and give the same sizes as 2. Only the username font
// depends on the idiom: at preference 4 it is 18 on a phone and 26 on a tablet, while the table
// and message fonts match.
TEST_F(DefaultStyleSheetTest, FontsFollowTheFontSizePreferenceAndTheIdiomWithOutOfRangeValuesTakingTheDefaultColumn)
{
    const FontCase cases[] = {
        { -1, kit::Idiom::Phone, 17, 13, 14 },
        { 0, kit::Idiom::Phone, 11, 9, 10 },
        { 2, kit::Idiom::Phone, 17, 13, 14 },
        { 4, kit::Idiom::Phone, 23, 17, 18 },
        { 5, kit::Idiom::Phone, 17, 13, 14 },
        { -1, kit::Idiom::Tablet, 17, 13, 22 },
        { 0, kit::Idiom::Tablet, 11, 9, 18 },
        { 2, kit::Idiom::Tablet, 17, 13, 22 },
        { 4, kit::Idiom::Tablet, 23, 17, 26 },
        { 5, kit::Idiom::Tablet, 17, 13, 22 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pFontSize " << c.fontSize << (c.idiom == kit::Idiom::Tablet ? " tablet" : " phone"));
        setIdiom(c.idiom);
        setFontSize(c.fontSize);
        // The hub keeps the preference as set, even out of range; the default column is chosen
        // only when fonts are worked out.
        ASSERT_EQ(DataManager::sharedDataManager().pFontSize(), c.fontSize);
        auto sheet = globalSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->tableFont(), kit::Font::boldSystem(c.table));
        EXPECT_EQ(sheet->messageFont(), kit::Font::system(c.message));
        EXPECT_EQ(sheet->threadViewUsernameFont(), kit::Font::system(c.username));
        // Code that holds only the toolkit's sheet finds the same fonts by name.
        EXPECT_EQ(StyleSheet::global()->fontNamed("threadViewUsernameFont"), kit::Font::system(c.username));
    }
}

// The sheet is taken once, before both changes, so the new sizes (11 at preference 0 and 20 at 3)
// come from the same object reading the preference on each call.
TEST_F(DefaultStyleSheetTest, AFontSizeChangeShowsInTheNextFontAskedForWithoutANewSheet)
{
    auto sheet = StyleSheet::global();
    setFontSize(0);
    EXPECT_EQ(sheet->tableFont().size, 11);
    setFontSize(3);
    EXPECT_EQ(sheet->tableFont().size, 20);
}

// These three buttons define only normal and highlighted styles, so selected and disabled return
// none.
TEST_F(DefaultStyleSheetTest, ButtonStylesHaveNoStyleForTheStatesTheyDoNotDraw)
{
    auto sheet = StyleSheet::global();
    for (const char* name : { "dropButton:", "thumbViewDropdown:", "smallEmbossedButton:" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sheet->style(name, ControlState::Normal));
        EXPECT_TRUE(sheet->style(name, ControlState::Highlighted));
        EXPECT_FALSE(sheet->style(name, ControlState::Selected));
        EXPECT_FALSE(sheet->style(name, ControlState::Disabled));
    }
    // Styles for any state answer every state.
    for (const char* name : { "thumbViewNoBorder:", "profileAvatar:", "launcherButton:", "launcherButtonImage:" })
        EXPECT_TRUE(sheet->style(name, ControlState::Selected)) << name;
}

// Pressing removes the shadow and starts the style with an inset of 3 on the first two edges,
// moving the content right and down. The padding, border colour and text stay the same.
TEST_F(DefaultStyleSheetTest, APressedDropButtonLosesItsShadowAndMovesRightAndDown)
{
    auto sheet = StyleSheet::global();
    auto normal = sheet->style("dropButton:", ControlState::Normal);
    auto pressed = sheet->style("dropButton:", ControlState::Highlighted);
    ASSERT_TRUE(normal && pressed);

    EXPECT_EQ(normal->count<kit::ShadowElement>(), 1u);
    EXPECT_EQ(pressed->count<kit::ShadowElement>(), 0u);
    auto shift = std::get_if<kit::InsetElement>(&pressed->elements().front());
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->inset, (kit::EdgeInsets { 3, 3, 0, 0 }));

    // Both end in the same padding and link-coloured, engraved text.
    for (const auto& style : { normal, pressed }) {
        auto box = style->first<kit::BoxElement>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->padding, (kit::EdgeInsets { 11, 10, 9, 10 }));
        auto text = std::get_if<kit::TextElement>(&style->elements().back());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->color, sheet->linkTextColor());
        EXPECT_EQ(text->shadowColor, Color::white(1, 0.4));
        EXPECT_EQ(text->shadowOffset, (kit::Size { 0, -1 }));
        EXPECT_EQ(style->first<kit::BorderElement>()->color, DefaultStyleSheet::frameGray());
    }
}

// In highlighted and selected states only, the image style ends with a blend overlay of
// half-transparent black. The overlay is drawn source-atop, so it darkens only the image's own
// pixels.
TEST_F(DefaultStyleSheetTest, TheLauncherImageIsDarkenedOnlyWhenHighlightedOrSelected)
{
    auto sheet = StyleSheet::global();
    struct Case {
        ControlState state;
        bool darkened;
    };
    for (auto [state, darkened] : { Case { ControlState::Normal, false }, Case { ControlState::Highlighted, true },
             Case { ControlState::Selected, true }, Case { ControlState::Disabled, false } }) {
        SCOPED_TRACE(static_cast<int>(state));
        auto image = sheet->style("launcherButtonImage:", state);
        ASSERT_TRUE(image);
        auto overlay = std::get_if<kit::BlendElement>(&image->elements().back());
        EXPECT_EQ(overlay != nullptr, darkened);
        if (overlay) {
            EXPECT_EQ(overlay->mode, kit::BlendElement::Mode::SourceAtop);
            ASSERT_TRUE(overlay->style);
            EXPECT_EQ(overlay->style->first<kit::SolidFillElement>()->color, Color::black().withAlpha(0.5));
        }
        // The tile draws its picture with the image style of its own state.
        auto tile = sheet->style("launcherButton:", state);
        ASSERT_TRUE(tile);
        // The tile's image part embeds the image style of the same state, so its overlay count
        // follows that state.
        auto part = tile->first<kit::PartElement>();
        ASSERT_TRUE(part);
        EXPECT_EQ(part->name, "image");
        ASSERT_TRUE(part->style);
        EXPECT_EQ(part->style->count<kit::BlendElement>(), darkened ? 1u : 0u);
    }
}

// Each quote level has its own fill. quotedRoot describes exactly like quoted0, and an unknown
// name returns none.
TEST_F(DefaultStyleSheetTest, QuoteBoxesDifferOnlyInTheirFillAndTheRootQuoteLooksLikeTheFirst)
{
    auto sheet = StyleSheet::global();
    auto fill = [&](const char* name) { return sheet->style(name)->first<kit::SolidFillElement>()->color; };
    EXPECT_EQ(fill("quoted0"), Color::rgb(230, 237, 245));
    EXPECT_EQ(fill("quoted1"), Color::rgb(215, 229, 245));
    EXPECT_EQ(fill("quoted2"), Color::rgb(200, 221, 245));
    EXPECT_EQ(sheet->style("quotedRoot")->describe(), sheet->style("quoted0")->describe());
    EXPECT_EQ(fill("quotedRoot"), fill("quoted0"));
    // A name the application does not know keeps the toolkit's answer.
    EXPECT_FALSE(sheet->style("noSuchStyle"));
}

// Setting a tint installs a fresh sheet whose bar and refresh-header colours equal the tint, also
// when they are read by name.
TEST_F(DefaultStyleSheetTest, ATintChangeInstallsANewSheetWhoseBarColoursFollowTheTint)
{
    auto& hub = DataManager::sharedDataManager();
    auto before = globalSheet();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->navigationBarTintColor(), Color::rgb(40, 109, 160));

    const Color forumTint = Color::rgb(120, 20, 60);
    hub.setNavbarTint(forumTint);
    auto after = globalSheet();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->navigationBarTintColor(), forumTint);
    EXPECT_EQ(after->toolbarTintColor(), forumTint);
    EXPECT_EQ(after->tabBarTintColor(), forumTint);
    EXPECT_EQ(after->tableRefreshHeaderBackgroundColor(), forumTint);
    EXPECT_EQ(StyleSheet::global()->colorNamed("navigationBarTintColor"), forumTint);
}

// An edition's sheet with its own bar colour.
class EditionSheet : public DefaultStyleSheet {
public:
    // Overrides only the navigation bar colour and leaves the others to DefaultStyleSheet.
    kit::Color navigationBarTintColor() const override { return Color::rgb(1, 2, 3); }
};

// The edition's local pointer goes out of scope before the tint change, so the weak pointer
// staying valid shows that the hub holds the sheet. The sheet's own navigation colour wins, while
// the tab bar still follows the stored tint.
TEST_F(DefaultStyleSheetTest, AnEditionsSheetSurvivesTintChangesEvenWhenTheEditionDropsItsReference)
{
    auto& hub = DataManager::sharedDataManager();
    std::weak_ptr<StyleSheet> watched;
    {
        auto sheet = std::make_shared<EditionSheet>();
        watched = sheet;
        hub.setDefaultStyleSheet(sheet);
    }
    const Color forumTint = Color::rgb(120, 20, 60);
    hub.setNavbarTint(forumTint);

    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(StyleSheet::global(), watched.lock());
    EXPECT_EQ(StyleSheet::global()->navigationBarTintColor(), Color::rgb(1, 2, 3));
    // The tint is still stored, and the edition's sheet reads it where it does not decide itself.
    EXPECT_EQ(hub.navbarTint(), forumTint);
    EXPECT_EQ(StyleSheet::global()->tabBarTintColor(), forumTint);
}

// The thread-view date colour is blue on a phone and white on a tablet, whether read directly or
// by name.
TEST_F(DefaultStyleSheetTest, ColoursThatDependOnTheIdiom)
{
    EXPECT_EQ(globalSheet()->threadViewDateTextColor(), Color::blue());
    setIdiom(kit::Idiom::Tablet);
    EXPECT_EQ(globalSheet()->threadViewDateTextColor(), Color::white());
    EXPECT_EQ(StyleSheet::global()->colorNamed("threadViewDateTextColor"), Color::white());
}

// A sheet that colours every selection.
class ColouredSelectionSheet : public DefaultStyleSheet {
public:
    // Overrides the optional selection colour, for which the default sheet gives none.
    std::optional<Color> selectedBackgroundViewColor() const override { return Color::rgb(255, 200, 0); }
};

// A cell set up under the default sheet has no selected background view. A cell set up after the
// colouring sheet is installed gets one in that colour.
TEST_F(DefaultStyleSheetTest, TextRowsTakeTheSelectedBackgroundColourOnlyWhenTheSheetGivesOne)
{
    auto item = kit::TableTextItem::make("Forum rules", "lk://rules");
    auto plain = std::make_shared<kit::TableTextItemCell>();
    plain->setObject(item);
    EXPECT_FALSE(plain->selectedBackgroundView());

    StyleSheet::setGlobal(std::make_shared<ColouredSelectionSheet>());
    auto coloured = std::make_shared<kit::TableTextItemCell>();
    coloured->setObject(item);
    ASSERT_TRUE(coloured->selectedBackgroundView());
    EXPECT_EQ(coloured->selectedBackgroundView()->backgroundColor(), Color::rgb(255, 200, 0));
}

}
