#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/PieChartDataSource.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/XYGraph.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

// The poll of a thread: its question, a pie chart of the votes so far, the
// plug-in's status text and one row per option with its votes and share.
// A signed-in user whom the plug-in lets vote ticks one option (or several
// in a multiple-choice poll) and votes; the poll is then fetched again.
//
// A thread screen maps its own address for it, with its seed:
//
//     PollTableViewController::mapRoute(navigator, seed, this);
//     navigator.open(kit::format("lk://poll-%u/%d", { kit::arg(seed), kit::arg(threadID) }));
class PollTableViewController : public kit::TableViewController, public kit::PieChartDataSource {
public:
    // Request tags.
    static constexpr int kPollMode = 1;
    static constexpr int kVoteMode = 2;
    static constexpr double kStartAngle = 0.7853982;
    static constexpr double kPieRadius = 100;
    static constexpr const char* kChartIdentifier = "Poll Chart";

    // The poll of a thread; a thread id that is not a whole number opens nothing.
    static std::shared_ptr<PollTableViewController> initWithThreadID(const std::string& threadID, const kit::Value& query = {});
    // The same screen without a thread.
    static std::shared_ptr<PollTableViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);
    // "lk://poll-<seed>/(initWithThreadID:)", the route a thread screen maps.
    static std::string routePattern(unsigned seed);
    static void mapRoute(kit::Navigator& navigator, unsigned seed, const kit::Object* owner);

    // The colour of option `index` (from 0): the table's entry index mod 10
    // with 0.1 added to each component for every further ten. Not clamped.
    static std::array<double, 3> optionColor(int index);

    explicit PollTableViewController(int threadID);
    ~PollTableViewController() override;

    int threadID() const { return threadID_; }
    const std::shared_ptr<kit::XYGraph>& pieChart() const { return pieChart_; }
    const std::vector<double>& dataForChart() const { return dataForChart_; }
    const kit::Value& results() const { return results_; }
    const std::string& pollTitle() const { return pollTitle_; }
    const std::string& pollStatus() const { return pollStatus_; }
    bool canVote() const { return canVote_; }
    bool multiple() const { return multiple_; }
    // The Vote button while it exists.
    const std::shared_ptr<kit::BarButtonItem>& voteButton() const { return voteButton_; }

    void initialLoad();
    void votePressed();
    void updateTableWithData();
    // A tick was made or taken back: the Vote button can be used.
    void optionTicked();

    int numberOfRecordsForPlot(kit::PieChart& plot) override;
    std::optional<double> numberForPlot(kit::PieChart& plot, kit::PieChartField field, int recordIndex) override;
    std::string legendTitleForPieChart(kit::PieChart& plot, int recordIndex) override;
    std::optional<kit::Color> sliceFillForPieChart(kit::PieChart& plot, int recordIndex) override;

    void showLoading(bool show) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    std::string typeName() const override { return "PollTableViewController"; }

private:
    std::shared_ptr<PollTableViewController> self();
    ReplyHandler::Handling handling();
    void pollReceived(const kit::Value& data);
    void giveVoteBack(int mode);
    // The vote, one at a time for the poll, from this screen or one opened
    // again; the poll's list, named for its thread, shows it.
    ReplyHandler::Command voteCommand() const;

    int threadID_ = 0;
    std::shared_ptr<kit::XYGraph> pieChart_;
    std::vector<double> dataForChart_;
    kit::Value results_ = kit::Value::array();
    std::string pollTitle_;
    bool canVote_ = false;
    bool multiple_ = false;
    std::string pollStatus_;
    std::shared_ptr<kit::BarButtonItem> voteButton_;
    ReplyHandler replies_;
};

}
