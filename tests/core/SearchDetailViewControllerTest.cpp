/*
 * Tests the option picker that a SearchDetailTableTextItem row opens. Tapping the row pushes a
 * SearchDetailViewController listing the row's choices with the current one checked; taps there
 * only move the checkmark, and going back writes the checked choice into the row. A small
 * ChoiceForm stands in for the search and moderation forms and maps the picker's route while it
 * lives. The fixture opens the form through a navigator route and taps its first row. The tests
 * cover checkmarks, duplicate choices, a form that refuses to open URLs, and how a released form
 * removes its route without keeping the row alive.
 */
#include "ForumScreenFixture.h"

#include "core/ResignsTextFields.h"
#include "core/SearchDetailTableTextItem.h"
#include "core/SearchDetailViewController.h"
#include "core/SearchTableDataSource.h"
#include "core/SearchTableDelegate.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::SearchDetailTableTextItem;
using cq::SearchDetailViewController;

// A form with one choice row and one plain row, mapping the picker's route
// for as long as it lives, as the search and moderation forms do.
class ChoiceForm : public kit::TableViewController, public cq::ResignsTextFields {
public:
    explicit ChoiceForm(std::shared_ptr<SearchDetailTableTextItem> choice)
        : kit::TableViewController(kit::TableViewStyle::Grouped)
        , choice(std::move(choice))
    {
    }
    // Removes only the mapping this form added, keyed by its own pointer, so a second form sharing
    // the route keeps it.
    ~ChoiceForm() override { SearchDetailViewController::removeRoute(*kit::Navigator::global(), this); }

    void loadView() override
    {
        kit::TableViewController::loadView();
        // Mapped on load rather than in the constructor, so a form whose view is never loaded adds
        // no route.
        SearchDetailViewController::mapRoute(*kit::Navigator::global(), this);
        // One untitled section holds the choice row first and a plain Keywords row second, which
        // is why the picker is opened by tapping row 0.
        setDataSource(std::make_shared<cq::SearchTableDataSource>(
            std::vector<kit::TableSectionedDataSource::Section> { { choice, kit::TableTextItem::make("Keywords") } },
            std::vector<std::string> { "" }));
    }
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override
    {
        // The delegate gets this controller, so row taps reach didSelectObject, resignTextFields
        // and shouldOpenURL below.
        return std::make_shared<cq::SearchTableDelegate>(std::static_pointer_cast<kit::TableViewController>(shared_from_this()));
    }
    // Tests flip this to check that a refused URL keeps the user on the form.
    bool shouldOpenURL(const std::string&) override { return opensURLs; }
    void didSelectObject(const std::shared_ptr<kit::Object>& object, const kit::IndexPath&) override { selected.push_back(object); }
    void resignTextFields() override { ++resigned; }

    std::shared_ptr<SearchDetailTableTextItem> choice;
    bool opensURLs = true;
    std::vector<std::shared_ptr<kit::Object>> selected;
    int resigned = 0;
};

class OptionPickerTest : public cqtest::ForumScreenFixture {
protected:
    std::shared_ptr<ChoiceForm> openForm(std::string current, std::vector<std::string> choices)
    {
        // The row starts out showing current, points at the picker URL, and carries the choices
        // and the picker's title.
        auto row = SearchDetailTableTextItem::itemWithText(std::move(current), SearchDetailViewController::kURL, std::move(choices), "Delete Mode");
        // The route's lambda captures the row, so it keeps the row alive until the route is
        // removed.
        navigator().map("lk://form", [row](const std::string&, const kit::Value&) { return std::make_shared<ChoiceForm>(row); });
        return std::dynamic_pointer_cast<ChoiceForm>(open("lk://form"));
    }

    std::shared_ptr<SearchDetailViewController> openPicker()
    {
        EXPECT_TRUE(tapRow(0, 0));
        return topScreen<SearchDetailViewController>();
    }

    // Which rows of the visible picker carry the checkmark.
    std::vector<bool> checkmarks()
    {
        std::vector<bool> out;
        auto table = visibleTable();
        // A missing table gives an empty list; a missing cell counts as unchecked.
        for (int row = 0; table && row < table->numberOfRowsInSection(0); ++row) {
            auto cell = table->cellForRowAtIndexPath({ 0, row });
            out.push_back(cell && cell->accessoryType() == kit::TableViewCellAccessory::Checkmark);
        }
        return out;
    }
};

TEST_F(OptionPickerTest, TheRowOpensAGroupedListOfItsChoicesWithTheCurrentOneChecked)
{
    auto form = openForm("Physically Remove", { "Soft Delete", "Physically Remove" });
    ASSERT_TRUE(form);
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Physically Remove", "Keywords" }));

    auto picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "Delete Mode");
    EXPECT_EQ(picker->tableViewStyle(), kit::TableViewStyle::Grouped);
    // The picker edits the form's own row object, not a copy.
    EXPECT_EQ(picker->field(), form->choice);
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Soft Delete", "Physically Remove" }));
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, true }));
    EXPECT_EQ(visibleTable()->cellForRowAtIndexPath({ 0, 0 })->selectionStyle(), kit::TableViewCellSelectionStyle::Blue);
    // Opening the picker still passes the tapped row to the form's own selection hook.
    EXPECT_EQ(form->selected, (std::vector<std::shared_ptr<kit::Object>> { form->choice }));
    EXPECT_EQ(form->resigned, 1) << "a touch on the form ends the editing of its fields";
}

TEST_F(OptionPickerTest, LeavingTheListWritesTheCheckedChoiceIntoTheRowAndTheNextOpeningChecksIt)
{
    auto form = openForm("Soft Delete", { "Soft Delete", "Physically Remove" });
    openPicker();
    // Row 1 differs from the current Soft Delete, so the checkmark moves while the row text waits
    // for back.
    ASSERT_TRUE(tapRow(0, 1));
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, true }));
    EXPECT_FALSE(visibleTable()->indexPathForSelectedRow()) << "the tapped row is deselected";
    EXPECT_TRUE(topScreen<SearchDetailViewController>()) << "the picker stays open";
    EXPECT_EQ(form->choice->text(), "Soft Delete") << "nothing is written before leaving";

    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Physically Remove");
    // The row's saved default follows the choice too, and that is what the next opening checks
    // against.
    EXPECT_EQ(form->choice->validSelections()["defaultSelection"].string(), "Physically Remove");
    openPicker();
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, true }));
}

TEST_F(OptionPickerTest, TappingTheCheckedRowOrLeavingWithoutATapKeepsTheChoice)
{
    auto form = openForm("Physically Remove", { "Soft Delete", "Physically Remove" });
    openPicker();
    // Tapping the already checked row leaves it checked rather than toggling it off.
    ASSERT_TRUE(tapRow(0, 1));
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, true }));
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Physically Remove");

    openPicker();
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Physically Remove");
}

TEST_F(OptionPickerTest, AChoiceNotAmongTheChoicesOpensUncheckedAndTheFirstTapChecksAnyRow)
{
    // Any is not in the list, so nothing is checked, and going back without a tap keeps the text
    // as it was.
    auto form = openForm("Any", { "Soft Delete", "Physically Remove" });
    openPicker();
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, false }));
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Any");

    openPicker();
    ASSERT_TRUE(tapRow(0, 0));
    EXPECT_EQ(checkmarks(), (std::vector<bool> { true, false }));
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Soft Delete");
}

TEST_F(OptionPickerTest, AChoiceListedTwiceDoesNotOutvoteTheUsersChoice)
{
    // Newest sits at index 0 and index 1; the row keeps the chosen index, so a later opening
    // checks that row and not merely the first match.
    auto form = openForm("Newest", { "Newest", "Newest", "Oldest" });
    EXPECT_EQ(form->choice->selectedIndex(), 0);
    openPicker();
    EXPECT_EQ(checkmarks(), (std::vector<bool> { true, false, false }));
    // Moving to Oldest sets index 2, the last row.
    ASSERT_TRUE(tapRow(0, 2));
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, false, true }));
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Oldest");
    EXPECT_EQ(form->choice->selectedIndex(), 2);

    // The row keeps which of two equal texts was chosen.
    openPicker();
    ASSERT_TRUE(tapRow(0, 1));
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(form->choice->text(), "Newest");
    EXPECT_EQ(form->choice->selectedIndex(), 1);
    openPicker();
    EXPECT_EQ(checkmarks(), (std::vector<bool> { false, true, false }));
}

TEST_F(OptionPickerTest, TheDetailButtonOpensThePickerAndAFormThatRefusesOpensNothing)
{
    auto form = openForm("Soft Delete", { "Soft Delete", "Physically Remove" });
    // The detail accessory opens the picker just as a row tap does.
    ASSERT_TRUE(tapAccessory(0, 0));
    EXPECT_TRUE(topScreen<SearchDetailViewController>());
    ASSERT_TRUE(pressBack());

    form->opensURLs = false;
    // With opensURLs false the tap is still recorded, but no picker is pushed.
    ASSERT_TRUE(tapRow(0, 0));
    EXPECT_TRUE(topScreen<ChoiceForm>());
    EXPECT_EQ(form->selected.size(), 1u) << "the tap still reaches the form";
}

TEST_F(OptionPickerTest, AReleasedFormTakesOnlyItsOwnMappingOfTheSharedRoute)
{
    auto searchForm = openForm("Soft Delete", { "Soft Delete" });
    {
        // A second form sharing the row: loading its view maps the route, and leaving the scope
        // releases the form, which removes only its own mapping.
        auto moderation = std::make_shared<ChoiceForm>(searchForm->choice);
        moderation->view();
    }
    // The search form's mapping survives the moderation form's release.
    ASSERT_TRUE(navigator().patternForURL(SearchDetailViewController::kURL));
    std::weak_ptr<SearchDetailTableTextItem> row = searchForm->choice;
    ASSERT_TRUE(pressBack());
    searchForm.reset();
    runUntilIdle();
    EXPECT_FALSE(navigator().patternForURL(SearchDetailViewController::kURL));
    navigator().remove("lk://form");
    EXPECT_TRUE(row.expired()) << "the row must not keep itself alive through its own query";
}

}
