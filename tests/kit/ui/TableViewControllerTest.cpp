/*
 * Drives a table-backed list screen through the screen-test harness. The navigator maps URLs to
 * screens, the test opens the list, and simulated taps, pulls, typing and bar button presses act
 * on it. ListScreen rejects URLs containing "refused", records the objects that reach
 * didSelectObject, and counts reloads. Its delegate adds a reload after a drag only when the pull
 * passes the refresh threshold and the screen is not loading. The tests cover the loading and
 * empty overlays, row and accessory taps, the pull threshold, keyboard resizing and the edit
 * button.
 */
#include "support/ScreenTest.h"

#include "kit/ui/ActivityLabel.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TableViewDragRefreshDelegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

using Items = std::vector<std::shared_ptr<Object>>;

class Threads : public TableListDataSource {
public:
    using TableListDataSource::TableListDataSource;
    // These texts are what the empty overlay must show once loading is off.
    std::string titleForEmpty() const override { return "No Visible Threads"; }
    std::string subtitleForEmpty() const override { return "There are no threads."; }
};

// A list screen as the forum screens are: it refuses some URLs, counts the
// taps that reach it, and reloads when pulled far enough while idle.
class ListScreen : public TableViewController {
public:
    class Delegate : public TableViewDragRefreshDelegate {
    public:
        using TableViewDragRefreshDelegate::TableViewDragRefreshDelegate;
        void scrollViewDidEndDragging(ScrollView& view, bool decelerate) override
        {
            // The base handler runs first, and the reload check follows it.
            TableViewDragRefreshDelegate::scrollViewDidEndDragging(view, decelerate);
            // The static cast holds because createDelegate only ever hands this delegate its own
            // ListScreen.
            auto screen = std::static_pointer_cast<ListScreen>(controller());
            // A missing controller, a pull short of the threshold, or an ongoing load all leave
            // the count unchanged.
            if (screen && isPulledToRefresh(view) && !screen->loading) {
                ++screen->reloads;
            }
        }
    };

    std::shared_ptr<TableViewDelegate> createDelegate() override
    {
        return std::make_shared<Delegate>(std::static_pointer_cast<TableViewController>(shared_from_this()));
    }
    bool shouldOpenURL(const std::string& url) override { return url.find("refused") == std::string::npos; }
    void didSelectObject(const std::shared_ptr<Object>& object, const IndexPath&) override { selected.push_back(object); }

    std::vector<std::shared_ptr<Object>> selected;
    int reloads = 0;
    bool loading = false;
};

class Page : public ViewController { };

class TableViewControllerTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The list URL always returns the fixture's single screen, so open() shows the same object
        // the test inspects.
        navigator().map("lk://list", [this](const std::string&, const Value&) { return screen; });
        navigator().map("lk://page/(initWithID:)", [](const std::string&, const Value&) { return std::make_shared<Page>(); });
        // The refused URL is mapped like the page URL, so the screen staying visible after the tap
        // can only come from shouldOpenURL.
        navigator().map("lk://refused/(initWithID:)", [](const std::string&, const Value&) { return std::make_shared<Page>(); });
    }

    std::shared_ptr<ListScreen> screen = std::make_shared<ListScreen>();
};

TEST_F(TableViewControllerTest, AnEmptyListShowsItsEmptyTextsUnlessItIsLoading)
{
    open("lk://list");
    // Loading is switched on before the data source is set, so an empty source shows the activity
    // label rather than the empty texts.
    screen->showLoading(true);
    screen->setDataSource(std::make_shared<Threads>());
    auto loading = std::dynamic_pointer_cast<ActivityLabel>(screen->overlayView());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->text(), "Loading...");

    screen->showLoading(false);
    // With loading off, the same empty source now yields the error view filled from Threads.
    screen->setDataSource(std::make_shared<Threads>());

    auto empty = std::dynamic_pointer_cast<ErrorView>(screen->overlayView());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "No Visible Threads");
    EXPECT_EQ(empty->subtitle(), "There are no threads.");
    EXPECT_TRUE(empty->isDescendantOf(screen->view().get()));

    // One row is enough to remove the overlay and detach the earlier empty view from its parent.
    screen->setDataSource(std::make_shared<Threads>(Items { TableTextItem::make("Welcome") }));
    EXPECT_EQ(screen->overlayView(), nullptr);
    EXPECT_EQ(empty->superview(), nullptr);
    EXPECT_EQ(screen->tableView()->dataSource(), screen->dataSource());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

TEST_F(TableViewControllerTest, ATappedRowOpensItsURLWhenTheScreenAgreesAndAlwaysReachesTheScreen)
{
    auto page = TableTextItem::make("Page", "lk://page/1");
    auto refused = TableTextItem::make("Refused", "lk://refused/1");
    // The empty second argument leaves the row with no URL of its own; the third gives its
    // accessory the page 2 target.
    auto detail = TableTextItem::make("Detail", "", "lk://page/2");
    screen->setDataSource(TableListDataSource::make(Items { page, refused, detail }));
    open("lk://list");

    // A refused row still counts as selected, so it is recorded even though nothing opens.
    ASSERT_TRUE(tapRowTitled("Refused"));
    EXPECT_EQ(visibleScreen(), screen);
    // The accessory tap on row 2 opens page 2 but is not recorded, so the final list holds only
    // refused, then page.
    ASSERT_TRUE(tapAccessory(0, 2));
    EXPECT_NE(topScreen<Page>(), nullptr);
    ASSERT_TRUE(pressBack());
    ASSERT_TRUE(tapRowTitled("Page"));

    EXPECT_NE(topScreen<Page>(), nullptr);
    EXPECT_EQ(navigator().URLForViewController(*visibleScreen()), "lk://page/1");
    EXPECT_EQ(screen->selected, (std::vector<std::shared_ptr<Object>> { refused, page }));
}

TEST_F(TableViewControllerTest, PullingDown65PointsReloadsAnIdleListAnd64DoesNot)
{
    screen->setDataSource(TableListDataSource::make(Items { TableTextItem::make("Row") }));
    open("lk://list");

    // The refresh threshold lies between 64 and 65 points of pull. At 80 points a loading screen
    // still gets no reload.
    pullToRefresh(64);
    EXPECT_EQ(screen->reloads, 0);
    pullToRefresh(65);
    EXPECT_EQ(screen->reloads, 1);
    screen->loading = true;
    pullToRefresh(80);
    EXPECT_EQ(screen->reloads, 1);
    // Whatever the pull length, the content offset returns to 0 once the drag ends.
    EXPECT_EQ(screen->tableView()->contentOffset().y, 0) << "the list springs back";
}

TEST_F(TableViewControllerTest, TheTableShrinksForTheKeyboardOnlyWhenAsked)
{
    auto field = std::make_shared<TextField>(Rect { 0, 0, 200, 24 });
    screen->setDataSource(TableListDataSource::make(Items { field }));
    open("lk://list");
    double full = screen->tableView()->frame().height;

    ASSERT_TRUE(typeInto(field, "name"));
    // Without the resize flag, the table keeps its full height while the keyboard is up.
    EXPECT_EQ(screen->tableView()->frame().height, full);

    // The keyboard is dismissed before the flag is turned on, so the next typing raises it again
    // with resizing in effect.
    screen->keyboardWillHide();
    screen->setAutoresizesForKeyboard(true);
    ASSERT_TRUE(typeInto(field, "!"));
    EXPECT_EQ(field->text(), "name!");
    // The table shrinks by exactly the keyboard height and regains it when the keyboard hides.
    EXPECT_EQ(screen->tableView()->frame().height, full - kKeyboardHeight);
    screen->keyboardWillHide();
    EXPECT_EQ(screen->tableView()->frame().height, full);
}

TEST_F(TableViewControllerTest, TheEditButtonTogglesEditingOfTheTable)
{
    screen->setDataSource(TableListDataSource::make(Items { TableTextItem::make("Row") }));
    screen->navigationItem().setRightBarButtonItem(screen->editButtonItem());
    open("lk://list");

    // The button title flips from Edit to Done, and pressing Done ends editing.
    ASSERT_TRUE(pressBarButton("Edit"));
    EXPECT_TRUE(screen->tableView()->isEditing());
    ASSERT_TRUE(pressBarButton("Done"));
    EXPECT_FALSE(screen->isEditing());
}

}
