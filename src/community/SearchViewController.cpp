/*
 * Builds the advanced search form when the view loads and turns its state into a search query.
 * Each choice row is held as a Choice that pairs the row with its English keys. buildForm asks
 * DataManager which platform the forum runs and makes only the rows that platform gets; the rest
 * keep null rows, which searchQuery, doClear and the section builder skip. searchQuery maps the
 * chosen keys through kDates and kSortKeys to the plug-in's values, and doSearch opens kResultsURL
 * with that query. The picker's route is mapped when the view loads and again before a choice row
 * opens it, and unmapped in the destructor.
 */
#include "community/SearchViewController.h"

#include "core/DataManager.h"
#include "core/SearchDetailViewController.h"
#include "core/SearchTableDataSource.h"
#include "core/SearchTableDelegate.h"
#include "kit/base/Localization.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TabBarItem.h"

#include <algorithm>
#include <utility>

namespace cq {

namespace {

// Each key serves both as a row's choice and in the comparisons of searchQuery and doClear, so the
// row and the query agree on one spelling.
constexpr const char* kAnyDate = "Any Date";
constexpr const char* kLastVisit = "Your Last Visit";
constexpr const char* kFindPosts = "Find Posts by User";
constexpr const char* kTitlesAndPosts = "Search Titles and Posts";
constexpr const char* kTitlesOnly = "Search Titles Only";
constexpr const char* kNewer = "And Newer";
constexpr const char* kThreads = "Threads";
constexpr const char* kDescending = "In Descending Order";

// The choices of "Find Posts From" and the days each stands for.
const std::pair<const char*, const char*> kDates[] = {
    { kAnyDate, "0" }, { kLastVisit, "lastvisit" }, { "Yesterday", "1" }, { "A Week Ago", "7" },
    { "2 Weeks Ago", "14" }, { "A Month Ago", "30" }, { "3 Months Ago", "90" }, { "6 Months Ago", "180" },
    { "A Year Ago", "365" },
};

// Each sort choice's key paired with the sortby value sent. sortChoices picks a subset by
// platform, and a chosen key missing here adds no sortby.
const std::pair<const char*, const char*> kSortKeys[] = {
    { "Relevancy", "rank" }, { "Title", "title" }, { "Number of Replies", "replycount" }, { "Number of Views", "views" },
    { "Thread Start Date", "threadstart" }, { "Last Posting Date", "lastpost" }, { "User Name", "postusername" },
    { "Post Time", "posttime" }, { "Author", "author" }, { "Forum", "forum" }, { "Topic Title", "topictitle" },
    { "Post Subject", "postsubject" },
};

// Returns the sort choices in display order; the first is both the starting choice and what Clear
// returns to. The checks run in order, so the first predicate that holds wins.
std::vector<std::string> sortChoices(const DataManager& hub)
{
    if (hub.isPHPBB())
        return { "Post Time", "Author", "Forum", "Topic Title", "Post Subject" };
    if (hub.isXEN())
        return { "Last Posting Date", "Number of Replies" };
    if (hub.isMYBB())
        return { "Last Posting Date", "Author" };
    if (hub.isIPB())
        return { "Last Posting Date", "Topic Title", "Number of Replies", "Number of Views" };
    if (hub.isVB())
        return { "Last Posting Date", "Relevancy", "Title", "Number of Replies", "Number of Views", "Thread Start Date",
            "User Name" };
    // A platform this program does not know gets the one sort every other
    // plug-in understands but phpBB's.
    return { "Last Posting Date" };
}

}

// The URL and query are ignored: each navigation here gets a new, empty form.
std::shared_ptr<SearchViewController> SearchViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    return std::make_shared<SearchViewController>();
}

// Only the style and tab appearance are set here; the form itself is built under loadView.
SearchViewController::SearchViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
{
    setTitle(kit::localized("Search"));
    tabBarItem()->setImage("tabSearch.png");
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
}

// Unmaps the picker route only if the navigator it was mapped on still exists.
SearchViewController::~SearchViewController()
{
    if (auto navigator = routeNavigator_.lock())
        SearchDetailViewController::removeRoute(*navigator, this);
}

// Example: with keys {"Threads","Posts"}, a row whose text equals the second localised selection
// returns "Posts". The loop stops at the shorter of the two lists.
std::string SearchViewController::Choice::current() const
{
    if (!row)
        return {};
    // The row shows the localised text the picker wrote back; its place
    // among the localised choices names the English key.
    const auto shown = row->validSelections()["validSelections"];
    for (std::size_t i = 0; i < keys.size() && i < shown.size(); ++i)
        if (shown[i].stringValue() == row->text())
            return keys[i];
    return {};
}

// Does nothing on a missing row, so doClear can call it on every Choice whatever the platform.
void SearchViewController::Choice::select(const std::string& key) const
{
    if (row)
        row->setDefaultSelection(kit::localized(key));
}

// The keys are localised once for the row's selection list. keys and that list keep the same
// order, which Choice::current depends on; start and title are localised too.
SearchViewController::Choice SearchViewController::makeChoice(std::vector<std::string> keys, const std::string& start,
    const std::string& title)
{
    std::vector<std::string> shown;
    for (const auto& key : keys)
        shown.push_back(kit::localized(key));
    Choice choice;
    choice.row = SearchDetailTableTextItem::itemWithText(kit::localized(start), SearchDetailViewController::kURL,
        std::move(shown), kit::localized(title));
    choice.keys = std::move(keys);
    return choice;
}

// Each field has this controller as its delegate, so the keyboard's Search key reaches
// textFieldShouldReturn.
std::shared_ptr<kit::TextField> SearchViewController::makeField(std::string placeholder)
{
    auto field = std::make_shared<kit::TextField>();
    field->setPlaceholder(std::move(placeholder));
    field->setFont(kit::StyleSheet::global()->font());
    field->setAutocapitalization(kit::TextField::Capitalization::None);
    field->setClearButtonMode(kit::TextField::ClearButton::WhileEditing);
    field->setReturnKeyType(kit::TextField::ReturnKey::Search);
    field->setDelegate(std::static_pointer_cast<SearchViewController>(selfController()));
    return field;
}

std::shared_ptr<kit::TableViewDelegate> SearchViewController::createDelegate()
{
    return std::make_shared<SearchTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

// Every URL may open; only the picker's URL also remaps the route and records the navigator for
// the destructor.
bool SearchViewController::shouldOpenURL(const std::string& url)
{
    if (url == SearchDetailViewController::kURL) {
        auto navigator = kit::Navigator::global();
        SearchDetailViewController::removeRoute(*navigator, this);
        SearchDetailViewController::mapRoute(*navigator, this);
        routeNavigator_ = navigator;
    }
    return true;
}

// Clear and Search target this controller. The route is mapped before the form is built, and
// routeNavigator_ records where, so the destructor can unmap it.
void SearchViewController::loadView()
{
    kit::TableViewController::loadView();
    auto self = std::static_pointer_cast<SearchViewController>(selfController());
    auto clear = kit::BarButtonItem::withTitle(kit::localized("Clear"), kit::BarButtonItem::Style::Bordered);
    clear->setTarget(self, &SearchViewController::doClear);
    navigationItem().setLeftBarButtonItem(clear);
    auto search = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Search);
    search->setTarget(self, &SearchViewController::doSearch);
    navigationItem().setRightBarButtonItem(search);

    auto navigator = kit::Navigator::global();
    SearchDetailViewController::mapRoute(*navigator, this);
    routeNavigator_ = navigator;
    buildForm();
}

// Which rows exist depends on the platform: title-only where featureSupported holds, starter-only
// where isVB() or isXEN() holds, before/after only where isVB() holds, and sort order everywhere
// but where isXEN() holds.
void SearchViewController::buildForm()
{
    const auto& hub = DataManager::sharedDataManager();
    const bool vb = hub.isVB();
    const bool xen = hub.isXEN();

    keyword_ = makeField(kit::localized("Keyword(s)"));
    username_ = makeField(kit::localized("User Name"));
    username_->setAutocorrection(false);

    if (hub.featureSupported("1.6.2", "1.2.3", "1.0.6", "1.0.0", "1.0.0")) {
        // The forum option set to "1" makes titles-only the starting choice; any other value
        // starts on titles and posts.
        const bool titlesFirst = hub.option("CQ_SEARCH_TITLEONLY_DEFAULT").stringValue() == "1";
        titleOnly_ = makeChoice({ kTitlesAndPosts, kTitlesOnly }, titlesFirst ? kTitlesOnly : kTitlesAndPosts, "Search Titles");
    }
    if (vb || xen)
        starterOnly_ = makeChoice({ kFindPosts, "Find Threads Started by User" }, kFindPosts, "Search by User Name");

    std::vector<std::string> dates;
    // The last-visit choice is kept only where isVB() or isMYBB() holds; all other dates are
    // listed everywhere, in kDates order.
    for (const auto& [choice, days] : kDates)
        if (choice != std::string(kLastVisit) || vb || hub.isMYBB())
            dates.emplace_back(choice);
    postsDate_ = makeChoice(std::move(dates), kAnyDate, "Find Posts From");
    if (vb)
        beforeAfter_ = makeChoice({ kNewer, "And Older" }, kNewer, "Find Posts From");
    showPosts_ = makeChoice({ kThreads, "Posts" }, kThreads, "Show Results As");
    auto sorts = sortChoices(hub);
    // Copied before sorts is moved into makeChoice. sortChoices never returns an empty list, so
    // front() has an element.
    const std::string firstSort = sorts.front();
    sortResultsBy_ = makeChoice(std::move(sorts), firstSort, "Sort Results By");
    if (!xen)
        sortOrder_ = makeChoice({ kDescending, "In Ascending Order" }, kDescending, "Sort Order");

    auto source = std::make_shared<SearchTableDataSource>();
    // Null pointers are dropped, so a row the platform does not get leaves no gap. For example,
    // where neither isVB() nor isXEN() holds, the user-name section holds only the field.
    auto section = [](std::initializer_list<std::shared_ptr<kit::Object>> rows) {
        kit::TableSectionedDataSource::Section out;
        for (const auto& row : rows)
            if (row)
                out.push_back(row);
        return out;
    };
    source->addSection(kit::localized("Search by Keyword"), section({ keyword_, titleOnly_.row }));
    source->addSection(kit::localized("Search by User Name"), section({ username_, starterOnly_.row }));
    source->addSection(kit::localized("Find Posts From"), section({ postsDate_.row, beforeAfter_.row }));
    source->addSection(kit::localized("Show Results As"), section({ showPosts_.row }));
    source->addSection(kit::localized("Sort Results By"), section({ sortResultsBy_.row, sortOrder_.row }));
    setDataSource(std::move(source));
}

// Empty only before buildForm has run.
std::string SearchViewController::firstSortKey() const
{
    return sortResultsBy_.keys.empty() ? std::string() : sortResultsBy_.keys.front();
}

kit::Value SearchViewController::searchQuery() const
{
    kit::Value query = kit::Value::object();
    // Before the view loads, both fields are null and the query is an empty object.
    if (!username_ || !keyword_)
        return query;
    if (!username_->text().empty())
        query.set("searchuser", username_->text());
    // Only where the row exists: a platform without it gets no
    // "starteronly" rather than a value no one chose.
    if (starterOnly_.row)
        query.set("starteronly", starterOnly_.current() == kFindPosts ? "0" : "1");
    // titleonly is likewise sent only where the row exists; any key but kTitlesOnly sends "0".
    if (titleOnly_.row)
        query.set("titleonly", titleOnly_.current() == kTitlesOnly ? "1" : "0");
    if (!keyword_->text().empty())
        query.set("query", keyword_->text());

    // Stays "0" when the shown date matches no entry. For example, "A Week Ago" gives "7" and
    // "Your Last Visit" gives "lastvisit".
    std::string days = "0";
    const std::string date = postsDate_.current();
    for (const auto& [choice, value] : kDates)
        if (date == choice)
            days = value;
    query.set("searchdate", days);
    if (beforeAfter_.row)
        query.set("beforeafter", beforeAfter_.current() == kNewer ? "after" : "before");
    // Sent on every platform; any key but kThreads, an empty one included, sends "1".
    query.set("showposts", showPosts_.current() == kThreads ? "0" : "1");
    const std::string sort = sortResultsBy_.current();
    // A sort key absent from kSortKeys leaves sortby unset.
    for (const auto& [choice, key] : kSortKeys)
        if (sort == choice)
            query.set("sortby", key);
    // If the order matches neither key, no sortorder is sent.
    if (sortOrder_.row) {
        const std::string order = sortOrder_.current();
        if (order == kDescending)
            query.set("sortorder", "descending");
        else if (order == "In Ascending Order")
            query.set("sortorder", "ascending");
    }
    return query;
}

void SearchViewController::doSearch()
{
    // The returned view is unused. The fields read below are only created by buildForm, under
    // loadView.
    view();
    resignTextFields();
    kit::Value query = searchQuery();
    // Choices alone are not enough: one of the two text fields must be non-empty.
    if (!query.has("searchuser") && !query.has("query")) {
        kit::AlertView::make(kit::localized("Error"),
            kit::localized("You must enter some keywords or a valid user name to search on."), {}, kit::localized("OK"))
            ->show();
        return;
    }
    kit::Navigator::global()->open(kResultsURL, query, true);
}

void SearchViewController::doClear()
{
    // As in doSearch, the view is asked for before the fields are touched.
    view();
    resignTextFields();
    keyword_->setText("");
    username_->setText("");
    titleOnly_.select(kTitlesAndPosts);
    postsDate_.select(kAnyDate);
    starterOnly_.select(kFindPosts);
    beforeAfter_.select(kNewer);
    showPosts_.select(kThreads);
    // Sort returns to the platform's first choice rather than a fixed key, since the choices
    // differ per platform.
    sortResultsBy_.select(firstSortKey());
    sortOrder_.select(kDescending);
    reload();
}

// Checks each field for null, so this can run before the form exists.
void SearchViewController::resignTextFields()
{
    if (keyword_)
        keyword_->resignFirstResponder();
    if (username_)
        username_->resignFirstResponder();
}

// Return in either field runs the same search as the bar button.
bool SearchViewController::textFieldShouldReturn(kit::TextField&)
{
    doSearch();
    return false;
}

// Reloads on each appearance, so a row shows the choice the picker wrote back.
void SearchViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    reload();
}

// The allowed orientations come from DataManager.
bool SearchViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void SearchViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    reload();
}

}
