#include "community/CommunityFixture.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/GraphHostingView.h"
#include "kit/ui/PieChart.h"
#include "kit/ui/TableViewCell.h"
#include "reading/PollOptionItem.h"
#include "reading/PollTableItem.h"
#include "reading/PollTableItemCell.h"
#include "reading/PollTableViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using cq::PollOptionItem;
using cq::PollTableItem;
using cq::PollTableViewController;
using cqtest::FakeReply;

// Seed mapped into the route scheme; the route pattern and every URL below are built from it.
constexpr unsigned kSeed = 4711;

// A poll reply; `options` is the JSON of the "options" array.
std::string pollReply(const std::string& options, bool canVote = true, bool multiple = false, const std::string& status = "")
{
    // Options are inserted unquoted, so they must be a JSON array; status goes into pollstatus.
    return R"({"success":true,"data":{"title":"Which lens?","canvote":)" + std::string(canVote ? "true" : "false")
        + R"(,"multiple":)" + (multiple ? "true" : "false") + R"(,"pollstatus":")" + status + R"(","options":)" + options + "}}";
}

// Two options with ids and 1 and 3 votes, then one with neither id nor voted flag, used to check
// voting by position and zero-vote handling.
const std::string kThreeOptions = R"([
    {"optionid":"7","title":"28mm","votes":1,"percent":25,"voted":false},
    {"optionid":"8","title":"35mm","votes":3,"percent":75,"voted":false},
    {"title":"50mm","votes":0,"percent":0}])";

class PollScreenTest : public cqtest::CommunityFixture {
protected:
    // The route is mapped after signing in, with nullptr as its third argument.
    void SetUp() override
    {
        CommunityFixture::SetUp();
        signIn("vb40", "1.8.0");
        PollTableViewController::mapRoute(navigator(), kSeed, nullptr);
    }

    // Thread 6 by default; returns null when no poll screen is on top after the load.
    std::shared_ptr<PollTableViewController> openPoll(int threadID = 6)
    {
        open("lk://poll-" + std::to_string(kSeed) + "/" + std::to_string(threadID));
        runUntilIdle();
        return topScreen<PollTableViewController>();
    }

    std::vector<std::shared_ptr<PollOptionItem>> options()
    {
        std::vector<std::shared_ptr<PollOptionItem>> out;
        auto table = visibleTable();
        // With no visible table the loop does not run and the list is empty.
        for (int row = 0; table && row < table->numberOfRowsInSection(1); ++row)
            out.push_back(itemAt<PollOptionItem>(1, row));
        return out;
    }

    // "A" for a ticked option, "-" for one without a tick, as the cells show.
    std::string ticks()
    {
        std::string out;
        auto items = options();
        for (std::size_t row = 0; row < items.size(); ++row) {
            auto cell = visibleTable()->cellForRowAtIndexPath({ 1, static_cast<int>(row) });
            // Each cell's checkmark must match its item's selected flag, so a drift between model
            // and cell fails here.
            const bool shown = cell && cell->accessoryType() == kit::TableViewCellAccessory::Checkmark;
            EXPECT_EQ(shown, items[row]->selected()) << "row " << row;
            out += items[row]->selected() ? "A" : "-";
        }
        return out;
    }
};

TEST_F(PollScreenTest, TheReplyBecomesTheTitleTheChartTheNoticesAndTheOptions)
{
    answer("get_poll", pollReply(kThreeOptions, true, true, "Closes on Friday."));
    auto screen = openPoll();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Poll");
    EXPECT_EQ(screen->threadID(), 6);
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_poll" }, { "threadid", "6" } }));
    // The route opens with transition 1.
    EXPECT_EQ(navigator().lastOpen()->transition, 1);

    // Section 0 rows: title, the untitled chart row, the status and, for a multiple-choice poll,
    // its notice.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Which lens?", "", "Closes on Friday.", "You can select multiple choices in this poll." }));
    ASSERT_TRUE(itemAt<PollTableItem>(0, 1));
    EXPECT_EQ(itemAt<PollTableItem>(0, 1)->graph(), screen->pieChart());
    auto chartCell = std::dynamic_pointer_cast<cq::PollTableItemCell>(visibleTable()->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(chartCell);
    // The chart cell hosts the screen's pie chart in a 300 by 260 frame.
    EXPECT_EQ(chartCell->hostingView()->frame(), (kit::Rect { 0, 0, 300, 260 }));
    EXPECT_EQ(chartCell->hostingView()->hostedGraph(), screen->pieChart());
    EXPECT_EQ(screen->dataForChart(), (std::vector<double> { 1, 3, 0 }));
    std::vector<std::string> legend;
    // Two slices, not three: the zero-vote 50mm option gets none.
    for (const auto& slice : screen->pieChart()->plots().front()->slices())
        legend.push_back(slice.title);
    EXPECT_EQ(legend, (std::vector<std::string> { "28mm", "35mm" })) << "slices are named by their options";

    // "vote" for 1 and "votes" otherwise, followed by the percent.
    EXPECT_EQ(rowTexts(1), (std::vector<std::string> { "28mm (1 vote - 25%)", "35mm (3 votes - 75%)", "50mm (0 votes - 0%)" }));
    auto items = options();
    EXPECT_EQ(items[0]->optionID().stringValue(), "7");
    EXPECT_TRUE(items[2]->optionID().isNil());
    // The first three options take optionColor for indices 0 to 2.
    EXPECT_EQ(items[0]->color(), kit::Color::red());
    EXPECT_EQ(items[1]->color(), kit::Color::green());
    EXPECT_EQ(items[2]->color(), kit::Color::blue());

    ASSERT_TRUE(screen->voteButton());
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->voteButton());
    EXPECT_FALSE(screen->voteButton()->isEnabled()) << "Vote waits for a tick";
}

TEST_F(PollScreenTest, AChartOnlyWithVotesAndItsSlicesFromAQuarterTurn)
{
    struct Case {
        const char* name;
        std::string options;
        std::vector<double> chart; // empty: no chart row
    } cases[] = {
        { "nobody voted", R"([{"title":"A","votes":0,"percent":0},{"title":"B","votes":"0","percent":0}])", {} },
        { "odd counts", R"([{"title":"A","votes":-3,"percent":0},{"title":"B","votes":2.5,"percent":0},
                           {"title":"C","votes":"x","percent":0},{"title":"D","votes":"4","percent":100}])",
            { 0, 0, 0, 4 } },
        { "only odd counts", R"([{"title":"A","votes":-3,"percent":0},{"title":"B","votes":0.5,"percent":0}])", {} },
        { "no options", "[]", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer("get_poll", pollReply(c.options));
        auto screen = openPoll();
        ASSERT_TRUE(screen);
        // Chart object, chart data and chart row are all present or all absent.
        EXPECT_EQ(screen->pieChart() != nullptr, !c.chart.empty());
        EXPECT_EQ(screen->dataForChart(), c.chart);
        EXPECT_EQ(itemAt<PollTableItem>(0, 1) != nullptr, !c.chart.empty());
        // With no chart every option is black.
        if (c.chart.empty()) {
            for (const auto& item : options())
                EXPECT_EQ(item->color(), kit::Color::black());
        }
        // Going back removes the poll so the next case opens a fresh screen.
        pressBack();
        runUntilIdle();
    }

    answer("get_poll", pollReply(kThreeOptions));
    auto screen = openPoll();
    ASSERT_TRUE(screen);
    // Chart built from kThreeOptions, whose votes are 1, 3 and 0.
    auto pie = screen->pieChart()->plotWithIdentifier("Poll Chart");
    ASSERT_TRUE(pie);
    EXPECT_DOUBLE_EQ(pie->pieRadius(), 100);
    EXPECT_EQ(pie->centerAnchor(), (kit::Point { 0.5, 0.5 }));
    EXPECT_EQ(screen->pieChart()->themeName(), "Slate");
    EXPECT_EQ(screen->pieChart()->plotAreaPadding(), kit::EdgeInsets::all(5));
    EXPECT_TRUE(screen->pieChart()->axesHidden());
    const auto slices = pie->slices();
    ASSERT_EQ(slices.size(), 2u);
    // The first slice starts at pi/4; 1 of 4 votes spans a quarter of 2 pi, pi/2, and the last
    // slice ends a full turn after the start, at pi/4 + 2 pi.
    const double quarter = std::numbers::pi / 4;
    EXPECT_NEAR(slices[0].startAngle, quarter, 1e-6);
    EXPECT_NEAR(slices[0].endAngle, quarter + std::numbers::pi / 2, 1e-6) << "a quarter of the votes, counter-clockwise";
    EXPECT_NEAR(slices[1].endAngle, quarter + 2 * std::numbers::pi, 1e-6);
    // A slice is filled with its option's colour: the second option is green.
    EXPECT_EQ(slices[1].fill, kit::Color::green());
    // For fields other than SliceWidth the record index comes back, here 1; a SliceWidth index
    // past the three values gives no number.
    EXPECT_EQ(screen->numberForPlot(*pie, kit::PieChartField::SliceWidthSum, 1), 1.0) << "other fields get the index";
    EXPECT_EQ(screen->numberForPlot(*pie, kit::PieChartField::SliceWidth, 3), std::nullopt);
}

TEST_F(PollScreenTest, ColoursRepeatEveryTenOptionsOneTenthLighter)
{
    // Index 10 repeats index 0 plus 0.1 per channel, 17 repeats 7 plus 0.1 and 21 repeats 1 plus
    // 0.2, so index 7 is (0.25, 0.5, 0) and index 1 is (0, 1, 0); channels may pass 1.
    struct Case {
        int index;
        std::array<double, 3> color;
    } cases[] = {
        { 0, { 1, 0, 0 } }, { 4, { 0.25, 0.5, 0.25 } }, { 9, { 0, 1, 1 } }, { 10, { 1.1, 0.1, 0.1 } }, { 17, { 0.35, 0.6, 0.1 } },
        { 21, { 0.2, 1.2, 0.2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto color = PollTableViewController::optionColor(c.index);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(color[static_cast<std::size_t>(i)], c.color[static_cast<std::size_t>(i)], 1e-9);
    }

    // Twelve options with one vote each, so a chart exists and option 10 takes the lighter red.
    std::string many = "[";
    for (int i = 0; i < 12; ++i)
        many += std::string(i ? "," : "") + R"({"title":"N)" + std::to_string(i) + R"(","votes":1,"percent":8})";
    answer("get_poll", pollReply(many + "]"));
    openPoll();
    auto items = options();
    ASSERT_EQ(items.size(), 12u);
    EXPECT_NEAR(items[10]->red(), 1.1, 1e-9) << "kept as computed";
    EXPECT_EQ(items[10]->color(), (kit::Color { 1, 0.1, 0.1, 1 })) << "shown clamped";
}

TEST_F(PollScreenTest, SingleChoiceTicksOneOptionAndVotesWithItsIdOrPosition)
{
    answer("get_poll", pollReply(kThreeOptions));
    auto screen = openPoll();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tapRow(1, 0));
    EXPECT_EQ(ticks(), "A--");
    EXPECT_TRUE(screen->voteButton()->isEnabled());
    ASSERT_TRUE(tapRow(1, 2));
    EXPECT_EQ(ticks(), "--A") << "ticking another option moves the tick";
    ASSERT_TRUE(tapRow(1, 2));
    EXPECT_EQ(ticks(), "--A") << "ticking the ticked option changes nothing";
    // Tapping in section 0 leaves the ticks alone.
    ASSERT_TRUE(tapRow(0, 0));
    EXPECT_EQ(ticks(), "--A");

    answer("vote_poll", R"({"success":true})");
    // The refetched poll turns voting off and marks the third option as voted.
    answer("get_poll", pollReply(R"([{"optionid":"7","title":"28mm","votes":1,"percent":50},
        {"optionid":"8","title":"35mm","votes":0,"percent":0},{"title":"50mm","votes":1,"percent":50,"voted":true}])",
        false, false, "You have voted."));
    transport().clearRequests();
    ASSERT_TRUE(pressBarButton("Vote"));
    runUntilIdle();
    ASSERT_EQ(transport().requests().size(), 2u);
    // The third option has no id, so its 1-based position, 3, is sent.
    EXPECT_EQ(formOf(transport().requests()[0]), (Fields { { "cmd", "vote_poll" }, { "threadid", "6" }, { "options", "3" } }))
        << "an option without an id votes with its position";
    EXPECT_EQ(transport().requests()[1].command(), "get_poll") << "the poll is fetched again";

    // The new reply takes the vote away.
    EXPECT_FALSE(screen->canVote());
    EXPECT_FALSE(screen->voteButton());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    // The tick now comes from the reply's voted flag.
    EXPECT_EQ(ticks(), "--A");
    EXPECT_EQ(rowTexts(0).back(), "You have voted.");
    ASSERT_TRUE(tapRow(1, 0));
    EXPECT_EQ(ticks(), "--A") << "no more ticks without a vote";
}

TEST_F(PollScreenTest, MultipleChoiceFlipsTicksAndNeedsOneToVote)
{
    answer("get_poll", pollReply(kThreeOptions, true, true));
    auto screen = openPoll();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tapRow(1, 0));
    ASSERT_TRUE(tapRow(1, 1));
    EXPECT_EQ(ticks(), "AA-");
    ASSERT_TRUE(tapRow(1, 0));
    ASSERT_TRUE(tapRow(1, 1));
    EXPECT_EQ(ticks(), "---");
    EXPECT_TRUE(screen->voteButton()->isEnabled()) << "unticking leaves Vote enabled";
    transport().clearRequests();
    ASSERT_TRUE(pressBarButton("Vote"));
    // With nothing ticked the alert text is expected exactly as written.
    EXPECT_EQ(alertText(), ": You must choose at least one option to vote on.");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(transport().requests().empty());

    // Ticked in reverse order; the options still go out in row order as "7,8".
    ASSERT_TRUE(tapRow(1, 1));
    ASSERT_TRUE(tapRow(1, 0));
    answer("vote_poll", R"({"success":false,"message":"You have already voted in this poll."})");
    ASSERT_TRUE(pressBarButton("Vote"));
    EXPECT_FALSE(screen->voteButton()->isEnabled()) << "one vote at a time";
    runUntilIdle();
    EXPECT_EQ(sent("vote_poll"), (Fields { { "cmd", "vote_poll" }, { "threadid", "6" }, { "options", "7,8" } }));
    EXPECT_EQ(alertText(), "Error: You have already voted in this poll.");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(screen->voteButton()->isEnabled()) << "a refused vote can be sent again";
    EXPECT_EQ(ticks(), "AA-") << "the screen keeps what it showed";
}

TEST_F(PollScreenTest, SignedOutThereIsNoVoteButtonButTheRowsStillTakeTicks)
{
    // Signed out, the chart still shows and rows still take ticks, but no Vote button is added.
    hub().setLoggedIn(false);
    answer("get_poll", pollReply(kThreeOptions));
    auto screen = openPoll();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->pieChart());
    EXPECT_FALSE(screen->voteButton());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(tapRow(1, 1));
    EXPECT_EQ(ticks(), "-A-");
}

TEST_F(PollScreenTest, OnlyWholeThreadIdsOpenAPoll)
{
    EXPECT_EQ(PollTableViewController::routePattern(kSeed), "lk://poll-4711/(initWithThreadID:)");
    // Ids with trailing characters or empty ids are refused; a URL without an id gives thread 0.
    EXPECT_FALSE(PollTableViewController::initWithThreadID("6x"));
    EXPECT_FALSE(PollTableViewController::initWithThreadID(""));
    EXPECT_EQ(PollTableViewController::initWithThreadID("12")->threadID(), 12);
    EXPECT_EQ(PollTableViewController::initWithNavigatorURL("lk://poll", {})->threadID(), 0);
    transport().clearRequests();
    // An encoded id that is not a whole number fails to open and sends no request.
    EXPECT_FALSE(navigator().open("lk://poll-" + std::to_string(kSeed) + "/6%20or%201"));
    EXPECT_TRUE(transport().requests().empty());
}

}
