/*
 * Fetches a thread's poll and shows it as a table, with a pie chart and a vote action. initialLoad
 * asks for the poll. The success handler passes its data to pollReceived, which stores the fields
 * and calls updateTableWithData to rebuild both sections, the chart and the Vote button.
 * PollTableDelegate ticks rows and calls optionTicked, which enables Vote. votePressed gathers the
 * ticked rows and sends one vote; a successful vote triggers initialLoad again, and a failed one
 * re-enables the button. The pie reads dataForChart_ and results_ through the PieChartDataSource
 * methods, by the same record indexes the option rows use.
 */
#include "reading/PollTableViewController.h"

#include "core/ReplyValues.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/PieChart.h"
#include "kit/ui/TableGrayTextItem.h"
#include "kit/ui/TableLongTextItem.h"
#include "kit/ui/TableView.h"
#include "reading/PollOptionItem.h"
#include "reading/PollTableDataSource.h"
#include "reading/PollTableDelegate.h"
#include "reading/PollTableItem.h"

#include <algorithm>

namespace cq {

namespace {

// A count of votes: a whole number of 0 or more; anything else counts 0.
double votesOf(const kit::Value& value)
{
    const auto votes = ReplyValues::integerID(value);
    return votes && *votes > 0 ? *votes : 0;
}

// Puts the separator only between parts: {"2","5"} with "," gives "2,5", and an empty list gives
// an empty string.
std::string join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : separator) + part;
    return out;
}

}

// A negative or unreadable id gives no screen, so the navigator has nothing to open; the query is
// not used.
std::shared_ptr<PollTableViewController> PollTableViewController::initWithThreadID(const std::string& threadID, const kit::Value&)
{
    const auto id = ReplyValues::integerID(kit::Value(threadID));
    if (!id || *id < 0)
        return nullptr;
    return std::make_shared<PollTableViewController>(*id);
}

// The URL and query are ignored and the screen uses thread 0.
std::shared_ptr<PollTableViewController> PollTableViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    return std::make_shared<PollTableViewController>(0);
}

std::string PollTableViewController::routePattern(unsigned seed)
{
    return "lk://poll-" + std::to_string(seed) + "/(initWithThreadID:)";
}

void PollTableViewController::mapRoute(kit::Navigator& navigator, unsigned seed, const kit::Object* owner)
{
    // Each open builds a new screen through initWithThreadID, taking the id from the path.
    navigator.map(routePattern(seed), [](const std::string& id, const kit::Value& query) { return initWithThreadID(id, query); },
        kit::RouteKind::New, 1, owner);
}

std::array<double, 3> PollTableViewController::optionColor(int index)
{
    static constexpr std::array<std::array<double, 3>, 10> kColorLookupTable { {
        { 1, 0, 0 },
        { 0, 1, 0 },
        { 0, 0, 1 },
        { 1, 1, 0 },
        { 0.25, 0.5, 0.25 },
        { 1, 0, 1 },
        { 0.5, 0.5, 0.5 },
        { 0.25, 0.5, 0 },
        { 0.25, 0.25, 0.25 },
        { 0, 1, 1 },
    } };
    // Negative indexes are treated as 0.
    index = std::max(0, index);
    // Index 13 takes entry 3 ({1, 1, 0}) and adds 0.1 to each component, giving {1.1, 1.1, 0.1};
    // index 25 takes entry 5 and adds 0.2.
    auto color = kColorLookupTable[static_cast<std::size_t>(index % 10)];
    const double raise = (index / 10) * 0.1;
    for (auto& component : color)
        component += raise;
    return color;
}

// replies_ is built from handling(), whose callbacks capture this; the rows vary in height because
// of the long-text status and hint rows.
PollTableViewController::PollTableViewController(int threadID)
    : kit::TableViewController(kit::TableViewStyle::Grouped)
    , threadID_(threadID)
    , replies_(handling())
{
    setTitle(kit::localized("Poll"));
    setVariableHeightRows(true);
}

PollTableViewController::~PollTableViewController() = default;

std::shared_ptr<PollTableViewController> PollTableViewController::self()
{
    // The framework's shared pointer to this screen, cast back; button targets and the pie's data
    // source are given it.
    return std::static_pointer_cast<PollTableViewController>(selfController());
}

ReplyHandler::Handling PollTableViewController::handling()
{
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.hideLoading = [this] { showLoading(false); };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        // A successful vote is followed by a fresh fetch, so the new counts and the new canvote
        // flag come from the plug-in instead of being worked out here.
        if (request.mode() == kVoteMode)
            initialLoad();
        else if (request.mode() == kPollMode)
            pollReceived(reply["data"]);
    };
    // A vote that did not go through can be sent again.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) { giveVoteBack(request.mode()); };
    h.afterParseErrorAlert = [this](CQFormDataRequest& request) { giveVoteBack(request.mode()); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest& request, const kit::HttpError&) { giveVoteBack(request.mode()); };
    // A vote that may have gone, or that went from a screen that was left,
    // shows in the poll loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { initialLoad(); };
    return h;
}

ReplyHandler::Command PollTableViewController::voteCommand() const
{
    // For thread 42 the command's strings are "vote_poll", "42" and "poll 42"; initialLoad sends
    // the poll under this command's showsIn, so the vote and the poll list share one name.
    return { "vote_poll", std::to_string(threadID_), "poll " + std::to_string(threadID_) };
}

void PollTableViewController::giveVoteBack(int mode)
{
    // Only vote failures re-enable the button; a failed poll fetch changes nothing. With no
    // button, because the user cannot vote or is not signed in, nothing happens.
    if (mode == kVoteMode && voteButton_)
        voteButton_->setEnabled(true);
}

std::shared_ptr<kit::TableViewDelegate> PollTableViewController::createDelegate()
{
    // The table's delegate is a PollTableDelegate tied to this controller, so updateTableWithData
    // can find it by cast and clear its remembered row.
    return std::make_shared<PollTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void PollTableViewController::loadView()
{
    kit::TableViewController::loadView();
    // The first fetch waits until the view exists, not construction.
    initialLoad();
}

bool PollTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void PollTableViewController::showLoading(bool show)
{
    // Showing sets a labelled activity view as the loading view; hiding clears it.
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::WhiteBezel, kit::localized("Loading..."))
                        : nullptr);
}

// ---- Requests -------------------------------------------------------------------

void PollTableViewController::initialLoad()
{
    const auto url = CQFormDataRequest::forumRequestURL();
    // With no forum URL nothing is sent and no loading view appears.
    if (url.empty())
        return;
    showLoading(true);
    // The reply reaches the success handler in kPollMode, which passes its "data" member to
    // pollReceived.
    replies_.sendList(voteCommand().showsIn, url, kPollMode, { { "cmd", "get_poll" }, { "threadid", threadID_ } });
}

void PollTableViewController::pollReceived(const kit::Value& data)
{
    // Each reply says afresh whether this user may vote: after a vote the
    // plug-in usually says no more.
    canVote_ = data["canvote"].boolValue();
    multiple_ = data["multiple"].boolValue();
    pollTitle_ = data["title"].stringValue();
    // Missing or non-array options become an empty array, so the loops over results_ see no rows
    // instead of reading a wrong type.
    results_ = data["options"].isArray() ? data["options"] : kit::Value::array();
    // A status that is not a string becomes empty, which leaves the status row out.
    pollStatus_ = data["pollstatus"].isString() ? data["pollstatus"].string() : std::string();
    updateTableWithData();
}

void PollTableViewController::votePressed()
{
    std::vector<std::string> chosen;
    auto source = std::dynamic_pointer_cast<PollTableDataSource>(dataSource());
    // Section 1 holds the option rows; section 0 holds the title, chart and notes built in
    // updateTableWithData.
    if (source && source->items().size() > 1) {
        // position counts every row of section 1 from 1, ticked or not. A ticked row with no
        // option id sends its position instead: ticking the second and fourth rows, both without
        // ids, sends "2,4".
        int position = 0;
        for (const auto& row : source->items()[1]) {
            ++position;
            auto option = std::dynamic_pointer_cast<PollOptionItem>(row);
            if (!option || !option->selected())
                continue;
            const auto& id = option->optionID();
            chosen.push_back(id.isNil() ? std::to_string(position) : id.stringValue());
        }
    }
    // Nothing ticked: an alert shows and nothing is sent.
    if (chosen.empty()) {
        kit::AlertView::make("", kit::localized("You must choose at least one option to vote on."), {}, kit::localized("OK"))->show();
        return;
    }
    const auto url = CQFormDataRequest::forumRequestURL();
    if (url.empty())
        return;
    // One vote at a time, until the poll that counts it is here: the button
    // comes back only if this one fails.
    if (!replies_.sendCommand(voteCommand(), url, kVoteMode,
            { { "cmd", "vote_poll" }, { "threadid", threadID_ }, { "options", join(chosen, ",") } }))
        return;
    // Reached only when the send was accepted, so a refused send leaves the button and loading
    // view as they were.
    if (voteButton_)
        voteButton_->setEnabled(false);
    showLoading(true);
}

// ---- Rows -----------------------------------------------------------------------

void PollTableViewController::updateTableWithData()
{
    // Section 0 holds, in this order, the title, the chart when there are votes, the status text,
    // a note about a pending vote and the multiple-choice hint.
    kit::TableSectionedDataSource::Section top;
    top.push_back(kit::TableGrayTextItem::make(pollTitle_));

    // The chart and its slice data are rebuilt on every reply. With no options, or no votes at
    // all, both stay empty and no chart row is added.
    pieChart_.reset();
    dataForChart_.clear();
    if (results_.size() > 0) {
        std::vector<double> votes;
        double sum = 0;
        for (const auto& option : results_.items()) {
            votes.push_back(votesOf(option["votes"]));
            sum += votes.back();
        }
        // Counts 0, 3 and 1 sum to 4 and give a chart with three records, the zero one included;
        // all zeros give no chart.
        if (sum >= 1) {
            auto graph = std::make_shared<kit::XYGraph>(kit::Rect {});
            graph->applyTheme(kit::XYGraph::kThemeSlate);
            graph->setPlotAreaPadding(kit::EdgeInsets::all(5));
            graph->setAxesHidden(true);
            auto pie = std::make_shared<kit::PieChart>();
            // The pie reads its slices from this controller through a weak pointer, so the graph
            // does not keep the screen alive.
            pie->setDataSource(std::weak_ptr<kit::PieChartDataSource>(self()));
            pie->setPieRadius(kPieRadius);
            pie->setIdentifier(kChartIdentifier);
            pie->setStartAngle(kStartAngle);
            pie->setSliceDirection(kit::PieChart::Direction::CounterClockwise);
            pie->setCenterAnchor({ 0.5, 0.5 });
            graph->addPlot(std::move(pie));
            top.push_back(PollTableItem::itemWithGraph(graph));
            // pieChart_ being set is also what gives the option rows their colours below.
            pieChart_ = std::move(graph);
            dataForChart_ = std::move(votes);
        }
    }
    if (!pollStatus_.empty())
        top.push_back(kit::TableLongTextItem::make(pollStatus_));
    // A vote still on its way (sent before this screen was opened again):
    // the poll is loaded again when it ends.
    if (ReplyHandler::isOut(voteCommand()))
        top.push_back(kit::TableLongTextItem::make(kit::localized("Your vote is being sent...")));
    if (multiple_ && canVote_)
        top.push_back(kit::TableLongTextItem::make(kit::localized("You can select multiple choices in this poll.")));

    kit::TableSectionedDataSource::Section options;
    int index = 0;
    for (const auto& option : results_.items()) {
        // The row shows the reply's own text for the count, not votesOf's cleaned number; only the
        // exact text "1" picks the singular wording.
        const std::string count = option["votes"].stringValue();
        const std::string text = option["title"].stringValue()
            + kit::format(count == "1" ? " (%@ vote - %@%%)" : " (%@ votes - %@%%)", { kit::arg(count), kit::arg(option["percent"].stringValue()) });
        auto item = PollOptionItem::itemWithText(text);
        // The reply's voted flag pre-ticks the options this user chose before.
        item->setSelected(option["voted"].boolValue());
        // The option id is kept only when present; otherwise votePressed sends the row's position.
        if (option.has("optionid"))
            item->setOptionID(option["optionid"]);
        if (pieChart_) {
            // index follows results_ order, the same order as the pie's records, so each row's
            // colour matches its slice through sliceFillForPieChart.
            const auto color = optionColor(index);
            item->setColor(color[0], color[1], color[2]);
        }
        options.push_back(std::move(item));
        ++index;
    }

    // A fresh button is made on each rebuild, disabled until optionTicked sees a tick. Without
    // canvote, or without a signed-in user, there is no button.
    if (canVote_ && DataManager::sharedDataManager().loggedIn()) {
        voteButton_ = kit::BarButtonItem::withTitle(kit::localized("Vote"), kit::BarButtonItem::Style::Bordered);
        voteButton_->setTarget(self(), &PollTableViewController::votePressed);
        voteButton_->setEnabled(false);
    } else {
        voteButton_.reset();
    }
    navigationItem().setRightBarButtonItem(voteButton_);

    // The rows are new: no row is the one ticked last.
    if (auto delegate = std::dynamic_pointer_cast<PollTableDelegate>(tableDelegate()))
        delegate->setOldIndexPath(std::nullopt);
    // Two sections with empty header titles; the new data source replaces all earlier rows.
    setDataSource(std::make_shared<PollTableDataSource>(
        std::vector<kit::TableSectionedDataSource::Section> { std::move(top), std::move(options) }, std::vector<std::string> { "", "" }));
}

void PollTableViewController::optionTicked()
{
    // Stays disabled while a vote for this poll is still out, so a second vote cannot be sent
    // before the first is counted.
    if (voteButton_ && !ReplyHandler::isOut(voteCommand()))
        voteButton_->setEnabled(true);
}

// ---- Chart ----------------------------------------------------------------------

int PollTableViewController::numberOfRecordsForPlot(kit::PieChart&)
{
    // One record per option when a chart is shown; zero otherwise, since dataForChart_ is cleared
    // together with the chart.
    return static_cast<int>(dataForChart_.size());
}

std::optional<double> PollTableViewController::numberForPlot(kit::PieChart&, kit::PieChartField field, int recordIndex)
{
    // An index outside the data gives no number.
    if (recordIndex < 0 || recordIndex >= static_cast<int>(dataForChart_.size()))
        return std::nullopt;
    // The slice width is the vote count; any other field gets the record index itself.
    if (field == kit::PieChartField::SliceWidth)
        return dataForChart_[static_cast<std::size_t>(recordIndex)];
    return recordIndex;
}

std::string PollTableViewController::legendTitleForPieChart(kit::PieChart&, int recordIndex)
{
    // Titles come from results_, whose order and count match dataForChart_ whenever a chart
    // exists.
    if (recordIndex < 0 || recordIndex >= static_cast<int>(results_.size()))
        return {};
    return results_[static_cast<std::size_t>(recordIndex)]["title"].stringValue();
}

std::optional<kit::Color> PollTableViewController::sliceFillForPieChart(kit::PieChart&, int recordIndex)
{
    // The same colour as the option row at this index.
    const auto color = optionColor(recordIndex);
    return kit::Color { color[0], color[1], color[2], 1 };
}

}
