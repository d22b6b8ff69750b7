/*
 * Runs the screen that lists a forum, the forum index, the "Current" threads or search results. A
 * screen is made from a route by initWithForumID or initWithForumIDJump, and viewDidLoad calls
 * reloadPressed. reloadPressed builds the post fields for the screen's kind and sends them through
 * replies_, whose callbacks come from handling(); succeeded stores the reply in parts_, and
 * updateTableWithData passes parts_ and a Context to ForumTableBuilder::build, then installs the
 * rows as a new data source. "Load More" advances currentThreadPage_ and appends a page, and a
 * failure gives the page back. The "Current" screen keeps each header tab's list in currentTabs_
 * and swaps it in and out.
 */
#include "reading/ForumTableViewController.h"

#include "core/ButtonTableItem.h"
#include "core/DataManager.h"
#include "core/SignInRefresh.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "core/ForumTabBarController.h"
#include "core/RouteIDs.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/Text.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "composer/CQMessageController.h"
#include "reading/AdViews.h"
#include "rows/ForumTableViewDataSource.h"
#include "reading/ForumTableViewDelegate.h"
#include "reading/LoginPopupViewController.h"
#include "rows/ThreadSummaryTableItem.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace cq {

namespace {

// A sign-out may go again without harm: no "may have been done".
const ReplyHandler::Command kLogoutCommand = [] {
    // Built once by a lambda that runs immediately, so the flag can be set on a const value that
    // confirmLogout and the alert handler both use.
    ReplyHandler::Command logout { "logout", "forum account" };
    logout.repeatable = true;
    return logout;
}();

// The only keys a search results screen sends besides "cmd": those of the
// search bar, the search form and the profile's lists.
constexpr std::array<std::string_view, 11> kSearchKeys { "query", "forumid", "titleonly", "searchuser", "starteronly",
    "searchdate", "beforeafter", "showposts", "sortby", "sortorder", "userid" };

// A linear search over the eleven keys, compared as text. "cmd" is not among them, so
// searchQueryFromRoute never copies it from the query.
bool isSearchKey(std::string_view key)
{
    return std::find(kSearchKeys.begin(), kSearchKeys.end(), key) != kSearchKeys.end();
}

// A picture name from a route's query, used only when it cannot leave the
// resources folder.
bool isSafeImageName(const std::string& name)
{
    // An empty name is refused first; every other name is left to the builder's icon-name check.
    return !name.empty() && ForumTableBuilder::isSafeIconName(name);
}

}

// ---- Making the screen --------------------------------------------------------

std::optional<kit::Value> ForumTableViewController::searchQueryFromRoute(const kit::Value& query)
{
    // A query with no "cmd" becomes a plain "search". A "cmd" that is not a string, or is a string
    // other than the two search commands, refuses the whole query rather than just that key.
    // Example: {cmd:"search_finduser", userid:"12", foo:"x"} gives {cmd:"search_finduser",
    // userid:"12"}, and {query:"abc", forumid:"x1"} gives {cmd:"search", query:"abc"}.
    std::string command = "search";
    if (const auto& cmd = query["cmd"]; !cmd.isNil()) {
        if (!cmd.isString() || (cmd.string() != "search" && cmd.string() != "search_finduser")) {
            return std::nullopt;
        }
        command = cmd.string();
    }
    kit::Value search = kit::Value::object();
    search.set("cmd", command);
    for (const auto& key : query.keys()) {
        const auto& value = query[key];
        // Arrays, objects, booleans and nil are dropped, as is any key outside kSearchKeys.
        if (!isSearchKey(key) || !(value.isString() || value.isNumber())) {
            continue;
        }
        // Ids go on only as whole numbers.
        if ((key == "forumid" || key == "userid") && !decimalIDIn(value)) {
            // Only this key is dropped; the rest of the search is still sent.
            continue;
        }
        search.set(key, value);
    }
    return search;
}

// Maps the route's word to a kind and an id: "index", "newthreads" and "searchresults" take their
// fixed ids, and anything else must be a decimal id above zero. Example: "42" opens forum 42,
// while "0", "-3" or "abc" only log a warning and return nullptr, so no screen and no request is
// made.
std::shared_ptr<ForumTableViewController> ForumTableViewController::initWithForumID(const std::string& forumID,
    const kit::Value& query)
{
    Kind kind = Kind::Forum;
    int id = 0;
    if (forumID == "index") {
        kind = Kind::Index;
        id = kIndexID;
    } else if (forumID == "newthreads") {
        kind = Kind::Current;
        id = kCurrentID;
    } else if (forumID == "searchresults") {
        kind = Kind::SearchResults;
        id = kSearchResultsID;
    } else if (auto number = decimalID(forumID); number && *number > 0) {
        id = *number;
    } else {
        kit::Log::warning("The forum screen was asked to open the malformed forum id " + forumID);
        return nullptr;
    }

    std::optional<kit::Value> search;
    // Only search results read the query as a search; if it is refused, no screen is made and
    // nothing goes out.
    if (kind == Kind::SearchResults) {
        search = searchQueryFromRoute(query);
        if (!search) {
            kit::Log::warning("A search results address asked for a command that is not a search; nothing is sent.");
            return nullptr;
        }
    }

    auto screen = std::make_shared<ForumTableViewController>(kind, id);
    // "hidesearch" keeps the search bar out of buildTableHeader's header.
    screen->hideSearch_ = query["hidesearch"].boolValue();
    if (search) {
        screen->searchQuery_ = std::move(*search);
        // Posts mode is taken from the cleaned query, so it only follows a "showposts" that
        // survived searchQueryFromRoute.
        screen->searchPosts_ = screen->searchQuery_["showposts"].stringValue() == "1";
    }
    screen->applyTitles(query);
    return screen;
}

std::shared_ptr<ForumTableViewController> ForumTableViewController::initWithForumIDJump(const std::string& forumID,
    const kit::Value& query)
{
    // Accepts only the same ids as a plain forum: a decimal id above zero.
    auto number = decimalID(forumID);
    if (!number || *number <= 0) {
        kit::Log::warning("The forums tab was asked to show the malformed forum id " + forumID);
        return nullptr;
    }
    auto screen = std::make_shared<ForumTableViewController>(Kind::Forum, *number);
    // fakeForum_ makes updateButtons show a back button named after the forum, and fakeBackPressed
    // swaps the tab over to the index.
    screen->fakeForum_ = true;
    screen->setTitle(kit::localized("Forums"));
    screen->tabBarItem()->setImage("tabForums.png");
    if (const auto& title = query["title"]; title.isString()) {
        screen->navigationItem().setTitle(title.string());
    }
    return screen;
}

// listName_ tags the list requests: a forum uses "forum <id>" and every other kind shares
// "threads". replies_ is built from handling(), which calls handOver_.install, so handOver_ has to
// be constructed before replies_, which depends on the order the members are declared in.
ForumTableViewController::ForumTableViewController(Kind kind, int forumID)
    : kit::TableViewController(kit::TableViewStyle::Plain)
    , kind_(kind)
    , forumID_(forumID)
    , listName_(kind == Kind::Forum ? "forum " + std::to_string(forumID) : std::string("threads"))
    , replies_(handling())
{
    setVariableHeightRows(true);
    setShowTableShadows(true);
    auto& center = kit::NotificationCenter::defaultCenter();
    // Another screen's mark-read posts this. The reload waits for viewDidAppear, so a hidden
    // screen sends nothing until it is shown.
    refreshForumListObserver_ = center.addObserver("refreshForumList", [this](const kit::Notification&) {
        reloadOnAppear_ = true;
    });
    refreshCurrentMenuTabsObserver_ = center.addObserver("refreshCurrentMenuTabs", [this](const kit::Notification&) {
        refreshCurrentMenuTabs();
    });
}

// The password prompt's route is removed as soon as it is opened, so none is
// left to remove here.
ForumTableViewController::~ForumTableViewController()
{
    // Both views get an empty delegate here, so neither keeps this screen as its delegate after it
    // is destroyed.
    if (auto web = std::dynamic_pointer_cast<kit::WebView>(adView_)) {
        web->setDelegate({});
    }
    if (actionSheet_) {
        actionSheet_->setDelegate({});
    }
}

// The shared pointer that button targets, delegates and weak callbacks need; it is cast from
// selfController().
std::shared_ptr<ForumTableViewController> ForumTableViewController::self()
{
    return std::static_pointer_cast<ForumTableViewController>(selfController());
}

// Sets the tab and navigation titles for each kind. A forum opened with "custom" is a tab root:
// its tab title is localized from "title", its image is used only if it is a safe name, and
// "otherforumid" turns on the offers list. A value that is not a decimal id leaves otherForumID_
// at 0, which means no offers.
void ForumTableViewController::applyTitles(const kit::Value& query)
{
    auto& hub = DataManager::sharedDataManager();
    switch (kind_) {
    case Kind::SearchResults:
        setTitle(kit::localized("Search Results"));
        break;
    case Kind::Index: {
        const auto& option = hub.option("CQ_FORUMS_MENU_TITLE");
        // With no CQ_FORUMS_MENU_TITLE option the tab reads "Forums".
        setTitle(option.isNil() ? kit::localized("Forums") : option.stringValue());
        tabBarItem()->setImage("tabForums.png");
        navigationItem().setTitle(hub.getCurrentForumInfo()["name"].stringValue());
        break;
    }
    case Kind::Current:
        setTitle(kit::localized("Current"));
        tabBarItem()->setImage("tabCurrent.png");
        navigationItem().setTitle(kit::localized("Current Threads"));
        break;
    case Kind::Forum:
        if (query.has("custom")) {
            setTitle(kit::localized(query["title"].stringValue()));
            if (const auto& image = query["image"]; image.isString() && isSafeImageName(image.string())) {
                tabBarItem()->setImage(image.string());
            }
            otherForumID_ = decimalIDIn(query["otherforumid"]).value_or(0);
        } else if (const auto& title = query["title"]; title.isString()) {
            navigationItem().setTitle(title.string());
        }
        break;
    }
}

ReplyHandler::Handling ForumTableViewController::handling()
{
    // The handler is a member: these calls never outlive the screen.
    ReplyHandler::Handling h;
    // Every callback captures this raw; only the member comment above makes that sound.
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.storesAds = true;
    h.postsCounts = true;
    // The loading view stays while another request still runs.
    h.hideLoading = [this] {
        if (replies_.running().empty()) {
            showLoading(false);
        }
    };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { succeeded(request, reply); };
    // A new thread that may have been made, or that was made from a screen
    // that was left, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    h.passwordRequired = [this](CQFormDataRequest&, const kit::Value&) { passwordRequired(); };
    // A sign-out that the forum refused or never got still signs out here:
    // the user asked for it.
    h.ownsFailure = [this](CQFormDataRequest& request, const kit::Value&) {
        if (request.mode() != kLogoutMode) {
            return false;
        }
        doLogout(false);
        return true;
    };
    // loaded_ lets viewDidAppear put up the bar buttons even though the list failed, and failed
    // gives back a Load More page.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) {
        loaded_ = true;
        failed(request);
    };
    // A reply that cannot be read also rebuilds the buttons now and, for a sign-out, signs out
    // locally.
    h.afterParseErrorAlert = [this](CQFormDataRequest& request) {
        loaded_ = true;
        failed(request);
        updateButtons();
        logoutFailed(request);
    };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest& request, const kit::HttpError&) {
        // A forum that does not load must still let the user leave it. A
        // screen pushed above another keeps its way back instead.
        if (!cqIsBranded && isRootOfItsStack()) {
            auto exit = kit::BarButtonItem::withTitle(kit::localized("Exit"), kit::BarButtonItem::Style::Bordered);
            exit->setTarget(self(), &ForumTableViewController::exitPressed);
            navigationItem().setLeftBarButtonItem(exit);
        }
        // The next appearance tries the list again.
        reloadOnAppear_ = true;
        failed(request);
        logoutFailed(request);
    };
    // The new-thread composer gets Send back after every failure.
    handOver_.install(h, kNewThreadMode);
    return h;
}

// ---- Requests ----------------------------------------------------------------

std::string ForumTableViewController::requestURL() const
{
    // An empty URL when no forum URL is known; otherwise the fixed request path is added to the
    // forum's base.
    auto base = DataManager::sharedDataManager().forumRequestURL();
    return base ? *base + "/colloquo/request.php" : std::string();
}

// The three paging modes. failed, cancelListRequests and succeeded use this to tell a page from a
// whole list.
bool ForumTableViewController::isLoadMore(int mode)
{
    return mode == kForumMoreMode || mode == kCurrentMoreMode || mode == kSearchMoreMode;
}

// Adds each field as a post value, in the order the fields are given.
std::shared_ptr<CQFormDataRequest> ForumTableViewController::makeRequest(int mode, const Fields& fields) const
{
    auto request = CQFormDataRequest::requestWithURL(requestURL());
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    return request;
}

void ForumTableViewController::sendRequest(int mode, const Fields& fields)
{
    // The caller has put up the loading view for this one already. A list
    // replaces the list on its way (the reply handler's rule, with a page
    // that "Load More" asked for given back).
    cancelListRequests();
    // mode_ records the last list mode, which switchCurrentTab saves with each "Current" tab.
    mode_ = mode;
    replies_.sendList(listName_, makeRequest(mode, fields));
}

// Returns false when the handler refuses the command; the loading view goes up only for a command
// that was actually sent.
bool ForumTableViewController::sendCommand(ReplyHandler::Command command, int mode, const Fields& fields)
{
    // A command (new thread, mark read, sign-out) leaves the list on its
    // way running, so that a command that fails leaves the list as it was
    // going to be; a press while the same command is out is refused.
    if (!replies_.sendCommand(std::move(command), makeRequest(mode, fields))) {
        return false;
    }
    showLoading(true);
    return true;
}

void ForumTableViewController::cancelListRequests()
{
    // This is read before the list is cancelled, so that a cancelled Load More page can still have
    // its number given back afterwards.
    const bool wasLoadingMore = std::ranges::any_of(replies_.running(), [](const auto& r) { return isLoadMore(r->mode()); });
    // A late page must never land under the next list's tag. A sign-out, a
    // mark-read or a new thread goes on: the user asked for it.
    replies_.cancelList(listName_);
    if (wasLoadingMore) {
        undoLoadMore();
    }
}

void ForumTableViewController::abandonRunning()
{
    // Used before any new list (reload, tab switch, tab rebuild), so that no reply from an old
    // list is shown.
    cancelListRequests();
    // A cancelled request never reaches the reply handler, which would have
    // taken the loading view away.
    if (replies_.running().empty()) {
        showLoading(false);
    }
}

// Never goes below page 1: page 3 becomes 2 and page 1 stays 1. Rebuilding the rows from parts_
// brings back the Load More row that loadMoreThreads took out.
void ForumTableViewController::undoLoadMore()
{
    // The page was not loaded: give its number and its button back.
    currentThreadPage_ = std::max(1, currentThreadPage_ - 1);
    updateTableWithData();
}

// True for every platform except phpBB and IPB. Those page by sending the saved criteria or query
// again with a new page number.
bool ForumTableViewController::pagesBySearchID() const
{
    auto& hub = DataManager::sharedDataManager();
    return !hub.isPHPBB() && !hub.isIPB();
}

// Tab 0, or any index above 2, is the days tab. Tab 1 becomes the participated tab on phpBB, so
// phpBB's second tab and third tab send the same search.
ForumTableViewController::CurrentTab ForumTableViewController::getCurrentMenuTab() const
{
    switch (headerBarTabSelectedIndex_) {
    case 1:
        // phpBB has no last-visit tab.
        return DataManager::sharedDataManager().isPHPBB() ? CurrentTab::Participated : CurrentTab::LastVisit;
    case 2:
        return CurrentTab::Participated;
    default:
        return CurrentTab::Days;
    }
}

// The search sent for each "Current" tab, per platform. The days tab uses the user's days-back
// setting; the participated tab searches the signed-in user's name exactly and sorts newest first.
// It sorts by post time on phpBB and by last post elsewhere, and it adds a 90-day limit everywhere
// except vBulletin.
ForumTableViewController::Fields ForumTableViewController::currentTabCriteria(CurrentTab tab) const
{
    auto& hub = DataManager::sharedDataManager();
    switch (tab) {
    case CurrentTab::Days:
        if (hub.isPHPBB()) {
            return { { "cmd", "search" }, { "search_id", "current" }, { "days", hub.pCurrentDaysBack() } };
        }
        return { { "cmd", "search_getnew" }, { "do", "getdaily" }, { "days", hub.pCurrentDaysBack() } };
    case CurrentTab::LastVisit: {
        Fields fields { { "cmd", "search_getnew" }, { "do", "getnew" } };
        if (hub.hasOption("CQ_QUILLMERE_LATEST_TOPICS")) {
            fields.emplace_back("tim", "thread");
        }
        return fields;
    }
    case CurrentTab::Participated: {
        Fields fields { { "cmd", "search" }, { "searchuser", hub.loggedInUsername() }, { "exactname", "1" },
            { "showposts", "0" }, { "starteronly", "0" }, { "sortby", hub.isPHPBB() ? "posttime" : "lastpost" },
            { "sortorder", "descending" } };
        if (!hub.isVB()) {
            fields.emplace_back("searchdate", "90");
        }
        fields.emplace_back("titleonly", "0");
        return fields;
    }
    }
    // Reached only by a value outside the three tabs, and then sends no criteria.
    return {};
}

// The index sends "index" instead of a forum id. An offers list adds the other forum's id, sorted
// by dateline, newest first.
ForumTableViewController::Fields ForumTableViewController::forumFields() const
{
    Fields fields { { "cmd", "get_forum" } };
    if (kind_ == Kind::Index) {
        fields.emplace_back("index", "1");
    } else {
        fields.emplace_back("forumid", std::to_string(forumID_));
    }
    if (otherForumID_ != 0) {
        fields.emplace_back("oforumid", otherForumID_);
        fields.emplace_back("sortfield", "dateline");
        fields.emplace_back("sortorder", "desc");
    }
    return fields;
}

// Sends the whole list again as a single first page. The pending-reload flag is cleared because
// this reload covers it.
void ForumTableViewController::reloadPressed()
{
    abandonRunning();
    // This is the reload that was waiting for the next appearance.
    reloadOnAppear_ = false;
    showLoading(true);
    auto& hub = DataManager::sharedDataManager();
    const kit::Value preview(hub.pShowThreadPreview() ? 1 : 0);
    const kit::Value previewType(hub.pPreviewType());
    // After "Load More" the first page holds every page loaded so far.
    const std::string perPage = std::to_string(hub.pThreadsPerFetch() * currentThreadPage_);
    Fields fields;
    int mode = kForumMode;
    switch (kind_) {
    case Kind::Current: {
        mode = kCurrentMode;
        fields = currentTabCriteria(getCurrentMenuTab());
        // The criteria are saved before the paging fields are added, so loadMoreThreads can resend
        // them for a later page. The index is clamped to 0–2 so the lookup cannot throw.
        savedSearchCriteria_.at(static_cast<std::size_t>(std::clamp(headerBarTabSelectedIndex_, 0, 2))) = fields;
        fields.insert(fields.end(), { { "preview", preview }, { "previewtype", previewType }, { "page", "1" }, { "perpage", perPage } });
        break;
    }
    case Kind::SearchResults:
        mode = kSearchMode;
        // Search results send every key of the cleaned search query as it stands.
        for (const auto& key : searchQuery_.keys()) {
            fields.emplace_back(key, searchQuery_[key]);
        }
        fields.insert(fields.end(), { { "perpage", perPage }, { "page", "1" }, { "preview", preview }, { "previewtype", previewType } });
        break;
    case Kind::Forum:
    case Kind::Index:
        fields = forumFields();
        fields.insert(fields.end(), { { "perpage", perPage }, { "preview", preview }, { "previewtype", previewType }, { "page", "1" } });
        break;
    }
    sendRequest(mode, fields);
}

void ForumTableViewController::loadMoreThreads()
{
    // The page is computed here, but currentThreadPage_ changes only once the handler accepts the
    // request.
    const int page = currentThreadPage_ + 1;
    auto& hub = DataManager::sharedDataManager();
    Fields fields;
    int mode = kForumMoreMode;
    switch (kind_) {
    case Kind::Current:
        mode = kCurrentMoreMode;
        // Platforms that keep a search id page through it; phpBB and IPB resend the tab's saved
        // criteria instead.
        if (pagesBySearchID()) {
            fields = { { "cmd", "search_searchid" }, { "searchid", searchID_ } };
        } else {
            fields = savedSearchCriteria_.at(static_cast<std::size_t>(std::clamp(headerBarTabSelectedIndex_, 0, 2)));
        }
        break;
    case Kind::SearchResults:
        mode = kSearchMoreMode;
        if (pagesBySearchID()) {
            fields = { { "cmd", "search_searchid" }, { "searchid", searchID_ } };
        } else {
            for (const auto& key : searchQuery_.keys()) {
                fields.emplace_back(key, searchQuery_[key]);
            }
        }
        break;
    case Kind::Forum:
    case Kind::Index:
        fields = forumFields();
        break;
    }
    // Unlike reloadPressed, a page asks for one fetch's worth of threads.
    fields.insert(fields.end(), { { "preview", hub.pShowThreadPreview() ? 1 : 0 }, { "perpage", std::to_string(hub.pThreadsPerFetch()) },
                                    { "previewtype", hub.pPreviewType() }, { "page", std::to_string(page) } });
    // A page is added only to a list that is here: while the list or a page
    // of it is on its way, the press is refused and says so.
    if (!replies_.sendMore(listName_, makeRequest(mode, fields))) {
        return;
    }
    // These steps follow only an accepted request. A refused press changes no page number and
    // leaves the Load More row in place.
    mode_ = mode;
    currentThreadPage_ = page;
    removeLoadMoreRow();
    showLoading(true);
}

// ---- Replies -----------------------------------------------------------------

void ForumTableViewController::succeeded(CQFormDataRequest& request, const kit::Value& reply)
{
    // Any reply, even one with no list, counts as loaded for viewDidAppear's buttons.
    loaded_ = true;
    const auto& data = reply["data"];
    switch (request.mode()) {
    case kForumMode:
    case kCurrentMode: {
        currentListLoaded_ = true;
        const auto forum = request.getPostValueForKey("forumid");
        // The pageview path is "/forum/42" for a forum, and "/forum" when the request had no forum
        // id (the index or "Current").
        DataManager::sharedDataManager().googleAnalyticsPageview(forum ? "/forum/" + *forum : std::string("/forum"));
        storeForumReply(data);
        buildTableHeader();
        updateTableWithData();
        // The search bar waits above the rows until the user pulls it down.
        if (searchBar_) {
            // The offset scrolls the search bar out of sight, one header bar's height down.
            tableView()->setContentOffset({ 0, kHeaderBarHeight }, false);
        }
        break;
    }
    case kForumMoreMode:
    case kCurrentMoreMode:
    case kSearchMoreMode:
        // Threads gone since may leave the next page past the end (no
        // threads, or the error record of an empty search): the list is
        // asked for again as one, so that its count is true and "Load More"
        // does not stay for a page that is not there.
        if (const auto& more = data["threads"]; more.size() == 0 || (more.size() == 1 && more[0].has("error"))) {
            // Example: page 3 came back empty, so the page is set to 2 and reloadPressed asks for
            // two fetches' worth as page 1.
            currentThreadPage_ = std::max(1, currentThreadPage_ - 1);
            reloadPressed();
            break;
        }
        // Every platform keeps the pages already shown, so that "Viewing n
        // of total" stays true and the list reaches its end.
        for (const auto& thread : data["threads"].items()) {
            parts_.threads.push_back(thread);
        }
        updateTableWithData();
        break;
    case kSearchMode:
        // A search's first page replaces the threads and the total, and keeps the search id for
        // later pages.
        parts_.threads = data["threads"].items();
        parts_.totalThreads = data["total_threads"].intValue();
        searchID_ = data["searchid"];
        updateTableWithData();
        // Search results get their refresh button with their first reply too.
        if (appeared_) {
            updateButtons();
        }
        break;
    case kNewThreadMode:
        reloadOnAppear_ = true;
        // A composer cancelled while its thread went: nothing appears again.
        if (!handOver_.succeeded() && isVisible()) {
            reloadPressed();
        }
        break;
    case kMarkReadMode: {
        // Every list of this forum shows new posts: the others reload when
        // next shown, this one now.
        auto keep = self();
        kit::NotificationCenter::defaultCenter().post("refreshForumList");
        reloadPressed();
        break;
    }
    case kLogoutMode:
        // When the forum demands sign-in, the user leaves the forum; otherwise the screen reloads
        // as a guest.
        doLogout(data["requires_authentication"].boolValue());
        break;
    default:
        break;
    }
}

void ForumTableViewController::storeForumReply(const kit::Value& data)
{
    // Every part is replaced, so a part missing from the reply becomes empty rather than keeping
    // its old rows.
    parts_.forums = data["forums"].items();
    parts_.threads = data["threads"].items();
    parts_.stickies = data["threads_sticky"].items();
    parts_.announcements = data["announcements"].items();
    parts_.totalThreads = data["total_threads"].intValue();
    canPost_ = data["canpost"].boolValue();
    // An absent "canattach" means attachments are allowed.
    canAttach_ = data["canattach"].isNil() || data["canattach"].boolValue();
    prefixRequired_ = data["prefixrequired"].boolValue();
    prefixes_ = data["prefixes"].items();
    // An earlier search id is kept when this reply has none.
    if (data.has("searchid")) {
        searchID_ = data["searchid"];
    }
    // A signed-out user can never post or attach, whatever the forum says.
    if (!DataManager::sharedDataManager().loggedIn()) {
        canPost_ = false;
        canAttach_ = false;
    }
    // When a prefix is optional and the forum sent a prefix list, a "No Prefix" choice with the id
    // "__NOPREFIX__" goes first.
    if (!prefixRequired_ && data.has("prefixes")) {
        kit::Value none = kit::Value::object();
        none.set("prefixid", "__NOPREFIX__");
        none.set("prefixcaption", kit::localized("No Prefix"));
        prefixes_.insert(prefixes_.begin(), std::move(none));
    }
    if (appeared_) {
        updateButtons();
    }
}

// Only a failed page changes anything: its number and its button are given back.
void ForumTableViewController::failed(CQFormDataRequest& request)
{
    if (isLoadMore(request.mode())) {
        undoLoadMore();
    }
}

void ForumTableViewController::passwordRequired()
{
    loaded_ = true;
    // A second password request after a password was sent means the password was wrong.
    if (hasPromptedForPassword_) {
        wrongPassword();
        return;
    }
    auto navigator = kit::Navigator::global();
    // The login popup route is mapped for this one open and removed right after it, as the
    // destructor's comment relies on.
    navigator->map("lk://loginPopup", &LoginPopupViewController::initWithNavigatorURL, kit::RouteKind::Modal, 0, this);
    std::weak_ptr<ForumTableViewController> weak = self();
    // The observer holds only a weak pointer, so a prompt left open does not keep a closed screen
    // alive.
    passwordObserver_ = kit::NotificationCenter::defaultCenter().addObserver("passwordReceived", [weak](const kit::Notification& n) {
        if (auto screen = weak.lock()) {
            screen->passwordReceived(n.object);
        }
    });
    auto query = kit::Value::object();
    query.set("message", "passwordReceived");
    navigator->open("lk://loginPopup", query, true);
    navigator->remove("lk://loginPopup", this);
}

void ForumTableViewController::passwordReceived(const kit::Value& password)
{
    // One answer per prompt.
    passwordObserver_.reset();
    // A missing, non-string or empty answer is taken as a cancel and closes the screen.
    const std::string text = password.isString() ? password.string() : std::string();
    if (text.empty()) {
        closeScreen();
        return;
    }
    showLoading(true);
    // Set before the request, so the next password-required reply shows the wrong-password alert
    // instead of prompting again.
    hasPromptedForPassword_ = true;
    auto& hub = DataManager::sharedDataManager();
    // The password request asks for the current page at one fetch's size, not the multiplied size
    // reloadPressed uses.
    sendRequest(kForumMode, { { "cmd", "get_forum" }, { "forumid", std::to_string(forumID_) }, { "password", text },
                                { "perpage", std::to_string(hub.pThreadsPerFetch()) }, { "page", std::to_string(currentThreadPage_) },
                                { "preview", hub.pShowThreadPreview() ? 1 : 0 }, { "previewtype", hub.pPreviewType() } });
}

void ForumTableViewController::wrongPassword()
{
    auto alert = kit::AlertView::make(kit::localized("Error"), kit::localized("Incorrect password specified."), self(),
        kit::localized("OK"));
    // Kept weakly, so it only identifies this alert when it is dismissed.
    wrongPasswordAlert_ = alert;
    alert->show();
}

void ForumTableViewController::alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int)
{
    // Only the wrong-password alert closes the screen; the other alerts come in here too and are
    // ignored.
    if (&alert == wrongPasswordAlert_.lock().get()) {
        closeScreen();
    }
}

void ForumTableViewController::alertViewCancel(kit::AlertView& alert)
{
    // A cancelled alert is handled as a dismissal with index -1.
    alertViewDidDismissWithButtonIndex(alert, -1);
}

bool ForumTableViewController::isRootOfItsStack() const
{
    auto nav = navigationController();
    // A screen with no navigation controller also counts as a root.
    return !nav || nav->rootViewController().get() == this;
}

// Pops back to the screen just below this one. Example: with the stack [A, this, C], it pops to A.
// A root screen, a screen not in the stack, or a second call while closing does nothing.
void ForumTableViewController::closeScreen()
{
    auto nav = navigationController();
    if (!nav || closing_) {
        return;
    }
    // Back to the screen below this one, whatever was pushed above it.
    const auto& stack = nav->viewControllers();
    auto here = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    if (here != stack.end() && here != stack.begin()) {
        closing_ = true;
        nav->popToViewController(std::prev(here)->get(), true);
    }
}

// ---- Table -------------------------------------------------------------------

double ForumTableViewController::screenWidth() const
{
    return kit::Device::current().screenSize().width;
}

// The delegate is cleared and the selection reset before the strip is let go. Dropping the tab
// items makes updateTableWithData fall back to the thread list.
void ForumTableViewController::dropStickiesStrip()
{
    if (headerBar_) {
        headerBar_->setDelegate({});
        headerBar_->setSelectedTabIndex(0);
        headerBar_.reset();
    }
    stickiesTab_.reset();
    announcementsTab_.reset();
}

// Stacks the search bar, then the stickies strip, in one container. Its height is the sum of the
// bars: both bars give 2 × kHeaderBarHeight, and no bars give no header at all.
void ForumTableViewController::buildTableHeader()
{
    // The "Current" screen keeps its own header, the strip of its tabs.
    if (kind_ == Kind::Current) {
        return;
    }
    auto table = tableView();
    auto& hub = DataManager::sharedDataManager();
    const double width = screenWidth();
    auto container = std::make_shared<kit::View>();
    double y = 0;

    searchBar_.reset();
    if (!hideSearch_) {
        searchBar_ = std::make_shared<kit::SearchBar>(kit::Rect { 0, 0, width, kHeaderBarHeight });
        searchBar_->setTintColor(hub.navbarTint());
        const auto& placeholder = hub.option("CQ_FORUMS_SEARCHBAR_TITLE");
        searchBar_->setPlaceholder(placeholder.isNil() ? kit::localized("Search Forums and Subforums") : placeholder.stringValue());
        searchBar_->setShowsCancelButton(false);
        searchBar_->setDelegate(self());
        container->addSubview(searchBar_);
        y = kHeaderBarHeight;
    }

    dropStickiesStrip();
    // The strip exists only when there are stickies or announcements; tab 0 is always "Threads"
    // and the others are added as needed.
    if (!parts_.stickies.empty() || !parts_.announcements.empty()) {
        headerBar_ = std::make_shared<kit::TabStrip>(kit::Rect { 0, y, width, kHeaderBarHeight });
        headerBar_->setTag(kStickiesStripTag);
        std::vector<std::shared_ptr<kit::TabItem>> tabs { std::make_shared<kit::TabItem>(kit::localized("Threads")) };
        if (!parts_.stickies.empty()) {
            stickiesTab_ = std::make_shared<kit::TabItem>(kit::localized("Stickies"));
            tabs.push_back(stickiesTab_);
        }
        if (!parts_.announcements.empty()) {
            announcementsTab_ = std::make_shared<kit::TabItem>(kit::localized("Announcements"));
            tabs.push_back(announcementsTab_);
        }
        headerBar_->setItems(std::move(tabs));
        headerBar_->setSelectedTabIndex(0);
        headerBar_->setDelegate(self());
        container->addSubview(headerBar_);
        y += kHeaderBarHeight;
    }

    if (container->subviews().empty()) {
        table->setTableHeaderView(nullptr);
    } else {
        // The container's width is a fixed 480; the bars inside it take the screen's width.
        container->setFrame({ 0, 0, 480, y });
        table->setTableHeaderView(container);
    }
}

std::shared_ptr<kit::Object> ForumTableViewController::adRow()
{
    // When ads are off for thread lists, the builder gets no ad row.
    if (!AdViews::shown(AdViews::kThreadLists)) {
        return nullptr;
    }
    // One ad view for the life of the screen, so that rebuilding the rows
    // does not fetch another ad each time.
    switch (AdViews::kind()) {
    case AdViews::Kind::JumpTap:
        if (!std::dynamic_pointer_cast<kit::JTAdWidget>(adView_)) {
            adView_ = AdViews::makeJumpTap(self());
        }
        break;
    case AdViews::Kind::AdMob:
        if (!std::dynamic_pointer_cast<kit::AdMobBannerView>(adView_)) {
            adView_ = AdViews::makeAdMob(self());
        }
        break;
    case AdViews::Kind::WebPage:
        if (!std::dynamic_pointer_cast<kit::WebView>(adView_)) {
            adView_ = AdViews::makeWebPage("fb", self());
        }
        break;
    }
    return adView_;
}

// Builds all the rows again from parts_ on every call. The list comes from the strip's selected
// tab, compared with the kept tab items. The search text to highlight comes from the bar, or else
// from the search query.
void ForumTableViewController::updateTableWithData()
{
    ForumTableBuilder::Context context;
    context.forumList = kind_ == Kind::Forum || kind_ == Kind::Index;
    if (headerBar_) {
        const auto selected = headerBar_->selectedTabItem();
        if (selected && selected == stickiesTab_) {
            context.list = ForumTableBuilder::List::Stickies;
        } else if (selected && selected == announcementsTab_) {
            context.list = ForumTableBuilder::List::Announcements;
        }
    }
    if (searchBar_ && !searchBar_->text().empty()) {
        context.searchText = searchBar_->text();
    } else {
        context.searchText = searchQuery_["query"].stringValue();
    }
    context.searchPosts = searchPosts_;
    context.offers = otherForumID_ != 0;
    // Captures this raw; the context is local, so the lambda does not outlive this call unless
    // build keeps it.
    context.adRow = [this] { return adRow(); };
    auto screen = self();
    context.target = screen;
    std::weak_ptr<ForumTableViewController> weak = screen;
    // The Load More button holds only a weak pointer, so it does nothing once the screen is gone.
    context.loadMore = [weak](kit::Control&) {
        if (auto s = weak.lock()) {
            s->loadMoreThreads();
        }
    };
    // The data source is told it shows search results for the search screen, or whenever search
    // text is being highlighted.
    const bool searched = kind_ == Kind::SearchResults || !context.searchText.empty();
    auto table = ForumTableBuilder::build(parts_, context);
    auto source = ForumTableViewDataSource::make(std::move(table.items), std::move(table.titles));
    source->setSearchResults(searched);
    setDataSource(std::move(source));
}

// Takes out only the first ButtonTableItem whose center() exists. Its row is deleted with an
// animation only if the view is loaded; otherwise only the data changes.
void ForumTableViewController::removeLoadMoreRow()
{
    auto source = std::dynamic_pointer_cast<kit::TableSectionedDataSource>(dataSource());
    if (!source) {
        return;
    }
    auto& sections = source->items();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        auto& rows = sections[s];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto button = std::dynamic_pointer_cast<ButtonTableItem>(rows[r]);
            if (!button || !button->center().exists()) {
                continue;
            }
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
            if (isViewLoaded()) {
                tableView()->deleteRowsAtIndexPaths({ kit::IndexPath { static_cast<int>(s), static_cast<int>(r) } },
                    kit::TableViewRowAnimation::Fade);
            }
            return;
        }
    }
}

void ForumTableViewController::tabBar(kit::TabStrip& strip, int)
{
    // Both strips report here and are told apart by tag. A "Current" strip that is no longer
    // headerBar_ is ignored.
    if (strip.tag() == kStickiesStripTag) {
        if (searchBar_) {
            tableView()->setContentOffset({ 0, kHeaderBarHeight }, false);
        }
        // Switching between threads, stickies and announcements only rebuilds the rows from what
        // is already loaded.
        updateTableWithData();
    } else if (strip.tag() == kCurrentStripTag && &strip == headerBar_.get()) {
        switchCurrentTab(strip.selectedTabIndex());
    }
}

kit::Rect ForumTableViewController::rectForOverlayView()
{
    return rectBelowTableHeader();
}

std::shared_ptr<kit::TableViewDelegate> ForumTableViewController::createDelegate()
{
    return std::make_shared<ForumTableViewDelegate>(self());
}

// Lets every link open.
bool ForumTableViewController::shouldOpenURL(const std::string&)
{
    return true;
}

void ForumTableViewController::doneSearching()
{
    // Does nothing unless a search is being typed and the bar exists.
    if (!overlayView_ || !searchBar_) {
        return;
    }
    searchBar_->setText({});
    searchBar_->resignFirstResponder();
    endSearchEditing();
    searchWithoutText();
}

// ---- Ads ---------------------------------------------------------------------

bool ForumTableViewController::webViewShouldStartLoad(kit::WebView&, const std::string& url, NavigationType type)
{
    // The ad web view's link decisions are left to AdViews.
    return AdViews::shouldStartLoad(url, type);
}

std::string ForumTableViewController::publisherId(kit::JTAdWidget&)
{
    return AdViews::publisherId();
}

std::string ForumTableViewController::site(kit::JTAdWidget&)
{
    return AdViews::site();
}

std::string ForumTableViewController::adSpot(kit::JTAdWidget&)
{
    return AdViews::adSpot();
}

// ---- Buttons -----------------------------------------------------------------

void ForumTableViewController::doLogin()
{
    // Opens the login screen as a modal route.
    kit::Navigator::global()->open("lk://loginView", {}, true);
}

// Tries in-app registration, then the CQ_REGISTER_URL option, then the platform's own page under
// the forum's base. vBulletin 5 is checked before other vBulletin versions. Example: phpBB opens
// "<base>/ucp.php?mode=register", and an unknown platform opens "member.php?action=register".
// Without a base URL, nothing opens.
void ForumTableViewController::doRegister()
{
    auto& hub = DataManager::sharedDataManager();
    auto navigator = kit::Navigator::global();
    if (hub.allowRegistration()) {
        navigator->open("lk://registerTableView", {}, true);
        return;
    }
    if (const auto& own = hub.option("CQ_REGISTER_URL"); own.isString() && !own.string().empty()) {
        navigator->open(own.string(), {}, true);
        return;
    }
    auto base = hub.forumRequestURL();
    if (!base) {
        return;
    }
    std::string page = "member.php?action=register";
    if (hub.whichVB() == 50) {
        page = "register";
    } else if (hub.isVB()) {
        page = "register.php";
    } else if (hub.isPHPBB()) {
        page = "ucp.php?mode=register";
    } else if (hub.isXEN()) {
        page = "index.php?register";
    } else if (hub.isIPB()) {
        page = "index.php?app=core&module=global&section=register";
    }
    navigator->open(*base + "/" + page, {}, true);
}

void ForumTableViewController::exitPressed()
{
    ForumOpener::backForumOpener();
}

// Search results get a refresh button on the right, and every other kind gets the action menu. On
// the left, a jump screen gets a back button named after the forum. The index and "Current" get
// "Exit" unless the edition is branded, and a safe CQ_UPPER_LEFT_ICON that exists in the bundle
// replaces "Exit".
void ForumTableViewController::updateButtons()
{
    auto screen = self();
    auto& item = navigationItem();
    if (kind_ == Kind::SearchResults) {
        auto refresh = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
        refresh->setTarget(screen, &ForumTableViewController::reloadPressed);
        item.setRightBarButtonItem(refresh);
    } else {
        auto action = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
        action->setTarget(screen, &ForumTableViewController::multiButtonPressed);
        item.setRightBarButtonItem(action);
    }
    if (fakeForum_) {
        auto back = kit::BarButtonItem::withTitle(DataManager::sharedDataManager().getCurrentForumInfo()["name"].stringValue(),
            kit::BarButtonItem::Style::Bordered);
        back->setTarget(screen, &ForumTableViewController::fakeBackPressed);
        item.setLeftBarButtonItem(back);
    } else if (kind_ == Kind::Current || kind_ == Kind::Index) {
        // The forum's first screens lead out of the forum in the multi-forum
        // edition; an edition's own corner picture takes that place.
        if (!cqIsBranded) {
            auto exit = kit::BarButtonItem::withTitle(kit::localized("Exit"), kit::BarButtonItem::Style::Bordered);
            exit->setTarget(screen, &ForumTableViewController::exitPressed);
            item.setLeftBarButtonItem(exit);
        }
        const auto& icon = DataManager::sharedDataManager().option("CQ_UPPER_LEFT_ICON");
        if (icon.isString() && isSafeImageName(icon.string()) && kit::Bundle::main().pathForResource(icon.string(), "")) {
            item.setLeftBarButtonItem(kit::BarButtonItem::withImage(icon.string(), kit::BarButtonItem::Style::Plain));
        }
    }
    // New buttons wait, as the old ones did, while the menu or a search is open.
    if (actionSheet_ || overlayView_) {
        setBarButtonsEnabled(false);
    }
}

void ForumTableViewController::setBarButtonsEnabled(bool on)
{
    // Either button may be absent and is then skipped.
    for (const auto& button : { navigationItem().leftBarButtonItem(), navigationItem().rightBarButtonItem() }) {
        if (button) {
            button->setEnabled(on);
        }
    }
}

// ---- "Current" tabs ----------------------------------------------------------

void ForumTableViewController::rebuildCurrentTabs()
{
    auto table = tableView();
    table->setTableHeaderView(nullptr);
    dropStickiesStrip();
    // What showed belonged to tabs that may be gone: every list starts over.
    abandonRunning();
    headerBarTabSelectedIndex_ = 0;
    currentTabs_.reset();
    parts_.threads.clear();
    parts_.totalThreads = 0;
    currentThreadPage_ = 1;
    searchID_ = {};
    currentListLoaded_ = false;
    // The rows are rebuilt only if there is already a data source; before the first reply there
    // are none to clear.
    if (dataSource()) {
        updateTableWithData();
    }

    const auto titles = CurrentMenuTabs::titles();
    if (titles.size() < 2) {
        return;
    }
    headerBar_ = std::make_shared<kit::TabStrip>(kit::Rect { 0, 0, screenWidth(), kHeaderBarHeight });
    headerBar_->setTag(kCurrentStripTag);
    std::vector<std::shared_ptr<kit::TabItem>> tabs;
    for (const auto& title : titles) {
        tabs.push_back(std::make_shared<kit::TabItem>(title));
    }
    headerBar_->setItems(std::move(tabs));
    headerBar_->setSelectedTabIndex(0);
    headerBar_->setDelegate(self());
    // The strip is the whole header, since buildTableHeader adds no search bar on this screen.
    table->setTableHeaderView(headerBar_);
}

void ForumTableViewController::refreshCurrentMenuTabs()
{
    if (kind_ != Kind::Current) {
        return;
    }
    // A screen not loaded yet builds its tabs when it loads.
    if (isViewLoaded()) {
        rebuildCurrentTabs();
    }
    // The list for the new tabs is sent on the next appearance.
    reloadOnAppear_ = true;
}

// Saves the tab being left, then restores the chosen one. Threads are saved only once loaded, so a
// tab that never loaded asks again on return. Example: tab 0 shows two pages, tab 1 loads, and
// tapping tab 0 brings its two pages back with no request.
void ForumTableViewController::switchCurrentTab(int position)
{
    // A page still on its way belongs to the tab being left.
    abandonRunning();
    auto& left = currentTabs_.slot(headerBarTabSelectedIndex_);
    left.threads = currentListLoaded_ ? std::optional<kit::Array>(parts_.threads) : std::nullopt;
    left.currentThreadPage = currentThreadPage_;
    left.totalThreads = parts_.totalThreads;
    left.mode = mode_;
    left.searchID = searchID_;

    const auto& shown = currentTabs_.slot(position);
    headerBarTabSelectedIndex_ = position;
    parts_.threads = shown.threads.value_or(kit::Array {});
    currentThreadPage_ = shown.currentThreadPage;
    parts_.totalThreads = shown.totalThreads;
    mode_ = shown.mode;
    searchID_ = shown.searchID;
    currentListLoaded_ = shown.threads.has_value();
    updateTableWithData();
    if (!currentListLoaded_) {
        reloadPressed();
    }
}

// ---- Search bar --------------------------------------------------------------

kit::Value ForumTableViewController::searchQueryForText(const std::string& text) const
{
    // Builds the search query sent by this screen's search bar. The forum id is added only when it
    // is above zero, and titles-only searching is added when the option is set.
    kit::Value query = kit::Value::object();
    query.set("query", text);
    if (forumID_ > 0) {
        query.set("forumid", forumID_);
    }
    if (DataManager::sharedDataManager().hasOption("CQ_SEARCH_TITLEONLY_DEFAULT")) {
        query.set("titleonly", "1");
    }
    return query;
}

// While typing, scrolling and the bar buttons are off. A black layer at 75% opacity covers the
// table below the bar, and its height is never negative.
void ForumTableViewController::searchBarTextDidBeginEditing(kit::SearchBar& bar)
{
    bar.setShowsCancelButton(true, true);
    auto table = tableView();
    table->setScrollEnabled(false);
    setBarButtonsEnabled(false);
    if (!overlayView_) {
        const auto frame = table->frame();
        overlayView_ = std::make_shared<kit::View>(
            kit::Rect { 0, kHeaderBarHeight, screenWidth(), std::max(0.0, frame.height - kHeaderBarHeight) });
        overlayView_->setBackgroundColor(kit::Color::black());
        overlayView_->setAlpha(0.75);
        table->addSubview(overlayView_);
    }
}

bool ForumTableViewController::searchBarShouldEndEditing(kit::SearchBar& bar)
{
    // Hides Cancel and always lets editing end.
    bar.setShowsCancelButton(false, true);
    return true;
}

void ForumTableViewController::searchBarTextDidEndEditing(kit::SearchBar&)
{
    // Runs only if the overlay is still up, so endSearchEditing does not run a second time.
    if (overlayView_) {
        endSearchEditing();
    }
}

void ForumTableViewController::endSearchEditing()
{
    tableView()->setScrollEnabled(true);
    if (overlayView_) {
        overlayView_->removeFromSuperview();
        overlayView_.reset();
    }
    setBarButtonsEnabled(true);
}

// Blank text, spaces included, returns to the unfiltered list. Any other text makes the query
// before the bar is cleared, then opens the search results route as a new screen.
void ForumTableViewController::searchBarSearchButtonClicked(kit::SearchBar& bar)
{
    endSearchEditing();
    const std::string text = bar.text();
    if (kit::trim(text).empty()) {
        searchWithoutText();
        return;
    }
    const auto query = searchQueryForText(text);
    bar.setText({});
    bar.resignFirstResponder();
    tableView()->setContentOffset({ 0, kHeaderBarHeight }, true);
    kit::Navigator::global()->open("lk://forumTableView/searchresults", query, true);
}

void ForumTableViewController::searchBarCancelButtonClicked(kit::SearchBar& bar)
{
    // Clears the text before searchWithoutText rebuilds, so the rows lose their highlight.
    bar.setText({});
    endSearchEditing();
    searchWithoutText();
}

void ForumTableViewController::searchWithoutText()
{
    if (appeared_) {
        updateButtons();
    }
    // The bar and the stickies strip never leave the header here, so there
    // is nothing to put back.
    updateTableWithData();
    // Scrolls the search bar back out of sight.
    tableView()->setContentOffset({ 0, kHeaderBarHeight }, true);
    if (searchBar_) {
        searchBar_->resignFirstResponder();
    }
}

// ---- Action menu -------------------------------------------------------------

ForumActionMenu::Screen ForumTableViewController::menuScreen() const
{
    switch (kind_) {
    case Kind::Current:
        return ForumActionMenu::Screen::Current;
    case Kind::Index:
        return ForumActionMenu::Screen::Index;
    default:
        return ForumActionMenu::Screen::Forum;
    }
}

int ForumTableViewController::favoriteID() const
{
    // Any kind other than a forum stores its favourite under -1.
    return kind_ == Kind::Forum ? forumID_ : -1;
}

// Opens one menu at a time. sheetActions_ runs parallel to the titles, so a button index picks its
// action. On a tablet the menu hangs from the right bar button when there is one; otherwise it is
// shown in the tab bar's view, or in this screen's view.
void ForumTableViewController::multiButtonPressed(kit::BarButtonItem&)
{
    if (actionSheet_) {
        return;
    }
    auto& hub = DataManager::sharedDataManager();
    ForumActionMenu::Situation situation;
    situation.screen = menuScreen();
    situation.branded = cqIsBranded;
    situation.signedIn = hub.loggedIn();
    situation.canPost = canPost_;
    situation.favorite = hub.isFavoriteForum(favoriteID());
    std::vector<std::string> titles;
    sheetActions_.clear();
    for (auto& entry : ForumActionMenu::entries(situation)) {
        sheetActions_.push_back(entry.action);
        titles.push_back(std::move(entry.title));
    }

    setBarButtonsEnabled(false);
    navigationItem().setHidesBackButton(true, true);
    actionSheet_ = kit::ActionSheet::make("", std::weak_ptr<kit::ActionSheetDelegate>(self()), kit::localized("Cancel"),
        std::nullopt, std::move(titles));
    if (kit::Device::current().isTablet()) {
        if (const auto& right = navigationItem().rightBarButtonItem()) {
            actionSheet_->showFromBarButtonItem(right, true);
            return;
        }
    }
    auto shell = tabBarController();
    actionSheet_->showInView(shell ? shell->view() : view());
}

// Undoes what multiButtonPressed turned off.
void ForumTableViewController::menuClosed()
{
    actionSheet_.reset();
    setBarButtonsEnabled(true);
    navigationItem().setHidesBackButton(false, true);
}

void ForumTableViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    // A tap from a sheet that is no longer the current one is ignored.
    if (&sheet != actionSheet_.get()) {
        return;
    }
    menuClosed();
    // "Cancel" comes after the entries.
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(sheetActions_.size())) {
        return;
    }
    // Example: with three entries, index 3 is Cancel and was refused above.
    perform(sheetActions_[static_cast<std::size_t>(buttonIndex)]);
}

void ForumTableViewController::actionSheetCancel(kit::ActionSheet& sheet)
{
    if (&sheet == actionSheet_.get()) {
        menuClosed();
    }
}

void ForumTableViewController::perform(ForumActionMenu::Action action)
{
    switch (action) {
    case ForumActionMenu::Action::Refresh:
        reloadPressed();
        break;
    case ForumActionMenu::Action::NewThread:
        newThread();
        break;
    case ForumActionMenu::Action::MarkRead:
        markAsRead(false);
        break;
    case ForumActionMenu::Action::Favorite:
        favoriteToggle();
        break;
    case ForumActionMenu::Action::Logout:
        confirmLogout();
        break;
    }
}

std::shared_ptr<kit::AlertView> ForumTableViewController::confirm(const std::string& message)
{
    // "Yes" comes first but is no cancel button: what backs out of an alert
    // by its cancel button (Escape) must not mark everything read or sign out.
    auto alert = kit::AlertView::make("", message, self(), std::nullopt, { kit::localized("Yes"), kit::localized("No") });
    alert->show();
    return alert;
}

void ForumTableViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    // Only "Yes" acts. Alerts are told apart by the weak pointers that confirm's results were
    // stored in.
    if (buttonIndex != 0) {
        return;
    }
    if (&alert == markReadAlert_.lock().get()) {
        markAsRead(true);
    } else if (&alert == logoutAlert_.lock().get()) {
        // The icon badge is cleared only for a branded edition, and only if the sign-out was
        // actually sent.
        if (sendCommand(kLogoutCommand, kLogoutMode, { { "cmd", "logout" } }) && cqIsBranded) {
            kit::Application::shared().setIconBadgeNumber(0);
        }
    }
}

// Runs in two steps: a plain press checks whether the command is already out and then asks, and
// the confirmed call from the alert sends it. A forum marks its own posts and subforums read; any
// other kind marks every forum.
void ForumTableViewController::markAsRead(bool confirmed)
{
    const ReplyHandler::Command command { "mark_read", kind_ == Kind::Forum ? std::to_string(forumID_) : std::string("every forum"), {},
        listName_ };
    // A press while it is out is told so at once, not asked first.
    if (!confirmed) {
        if (ReplyHandler::refusedWhileOut(command)) {
            return;
        }
        markReadAlert_ = confirm(kind_ == Kind::Forum
                ? kit::localized("This will mark all posts in this forum and all subforums read.  Continue?")
                : kit::localized("This will mark all posts in all forums as read.  Continue?"));
        return;
    }
    Fields fields { { "cmd", "mark_read" } };
    if (kind_ == Kind::Forum) {
        fields.emplace_back("forumid", std::to_string(forumID_));
    }
    sendCommand(command, kMarkReadMode, fields);
}

void ForumTableViewController::favoriteToggle()
{
    auto& hub = DataManager::sharedDataManager();
    const int id = favoriteID();
    // Flips the current state. A real forum stores its title, while -1 stores none; an alert is
    // shown only when a favourite is added.
    const bool favorite = !hub.isFavoriteForum(id);
    hub.setFavoriteForum(id, favorite, id > 0 ? navigationItem().title() : std::string());
    if (favorite) {
        kit::AlertView::make("", ForumActionMenu::favoriteAddedMessage(cqIsBranded, id < 0), {}, kit::localized("OK"))->show();
    }
}

// ---- New thread --------------------------------------------------------------

void ForumTableViewController::newThread()
{
    // Only a real forum can take a new thread.
    if (kind_ != Kind::Forum) {
        return;
    }
    auto composer = CQMessageController::initWithForumID(forumID_, std::nullopt);
    composer->setDelegate(std::weak_ptr<kit::MessageControllerDelegate>(self()));
    composer->setFields({ kit::MessageField::subject(kit::localized("Subject"), true) });
    composer->setPrefixes(kit::Value(prefixes_));
    composer->setPrefixRequired(prefixRequired_);
    composer->setCanAttach(canAttach_);
    // handOver_ presents the composer and, as installed in handling(), gives Send back to it after
    // a failure.
    handOver_.present(*this, composer);
}

void ForumTableViewController::composeController(kit::MessageController& composer,
    const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    // Expects the subject in field 0 and the message in field 1; anything else sends nothing.
    auto* post = dynamic_cast<CQMessageController*>(&composer);
    if (!post || fields.size() < 2) {
        return;
    }
    auto& hub = DataManager::sharedDataManager();
    Fields send { { "cmd", "post_message" }, { "forumid", std::to_string(forumID_) }, { "subject", fields[0]->text() },
        { "message", fields[1]->text() }, { "poststarttime", std::to_string(post->postStartTime()) } };
    if (hub.pSendSignature()) {
        send.emplace_back("sig", hub.pDefaultSignature());
    }
    if (hub.isPHPBB()) {
        send.emplace_back("attachmentids", post->joinedAttachmentIDs());
    }
    if (auto prefix = post->prefixIDToSend()) {
        send.emplace_back("prefixid", *prefix);
    }
    // The thread goes out as a command tagged with the list's name.
    handOver_.send(replies_, { "post", "new thread in " + std::to_string(forumID_), {}, listName_ }, makeRequest(kNewThreadMode, send));
}

// ---- Logout ------------------------------------------------------------------

void ForumTableViewController::confirmLogout()
{
    // A press while a sign-out is out is refused at once, before any alert.
    if (ReplyHandler::refusedWhileOut(kLogoutCommand)) {
        return;
    }
    logoutAlert_ = confirm(kit::localized("Are you sure you wish to logout?"));
}

void ForumTableViewController::logoutFailed(CQFormDataRequest& request)
{
    // A sign-out that failed still signs out locally.
    if (request.mode() == kLogoutMode) {
        doLogout(false);
    }
}

void ForumTableViewController::doLogout(bool leave)
{
    // Held so the screen lives through leaving the forum or reloading.
    auto keep = self();
    auto& hub = DataManager::sharedDataManager();
    // Local sign-out happens before anything else, whatever the forum replied.
    hub.setLoggedIn(false);
    hub.clearCredentialsForCurrentForum();
    if (leave) {
        // The forum shows guests nothing.
        ForumOpener::leaveAfterSignOut();
        return;
    }
    // Staying here reloads the list as a guest and shows the login and register toolbar.
    SignInRefresh::signedOut();
    reloadPressed();
    if (auto nav = navigationController()) {
        nav->setToolbarHidden(false, true);
    }
}

// ---- Jump screen -------------------------------------------------------------

void ForumTableViewController::fakeBackPressed()
{
    auto tabs = tabBarController();
    auto nav = navigationController();
    if (!tabs || !nav) {
        return;
    }
    auto index = kit::Navigator::global()->viewControllerForURL("lk://forumTableView/index");
    if (!index) {
        return;
    }
    auto replacement = kit::NavigationController::withRoot(index);
    // The tab shows its screen's item, as every tab does.
    replacement->setTabBarItem(index->tabBarItem());
    // Replacing the tab drops the navigation controller that holds this screen, so the screen is
    // held until the call ends.
    auto keep = self();
    if (auto shell = std::dynamic_pointer_cast<ForumTabBarController>(tabs)) {
        shell->replaceTab(*nav, replacement);
    } else {
        tabs->replaceViewController(*nav, replacement);
    }
}

// ---- Lifecycle ---------------------------------------------------------------

void ForumTableViewController::loadView()
{
    kit::TableViewController::loadView();
    // No separators below the last row.
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
}

// Login and Register live in the toolbar, which viewDidAppear shows only to signed-out users.
// "Current" builds its tabs before the first reload, so that reload uses tab 0's criteria.
void ForumTableViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    auto screen = self();
    auto login = kit::BarButtonItem::withTitle(kit::localized("Login"), kit::BarButtonItem::Style::Done);
    login->setTarget(screen, &ForumTableViewController::doLogin);
    auto reg = kit::BarButtonItem::withTitle(kit::localized("Register"), kit::BarButtonItem::Style::Bordered);
    reg->setTarget(screen, &ForumTableViewController::doRegister);
    setToolbarItems({ login, kit::BarButtonItem::flexibleSpace(), reg });
    if (kind_ == Kind::Current) {
        rebuildCurrentTabs();
    }
    reloadPressed();
}

void ForumTableViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // Puts back an empty footer if one has gone, so the table still shows no separators past the
    // last row.
    if (!tableView()->tableFooterView()) {
        tableView()->setTableFooterView(std::make_shared<kit::View>());
    }
}

// Fits the search bar to the screen width, sends a reload that was waiting, and adds the bar
// buttons only once a reply has come in.
void ForumTableViewController::viewDidAppear(bool animated)
{
    kit::TableViewController::viewDidAppear(animated);
    appeared_ = true;
    if (searchBar_) {
        auto frame = searchBar_->frame();
        frame.width = screenWidth();
        searchBar_->setFrame(frame);
    }
    tappedItem_.reset();
    if (reloadOnAppear_) {
        reloadOnAppear_ = false;
        reloadPressed();
    }
    if (loaded_) {
        updateButtons();
    }
    if (auto nav = navigationController()) {
        nav->setToolbarHidden(DataManager::sharedDataManager().loggedIn(), animated);
    }
    reload();
}

void ForumTableViewController::viewDidDisappear(bool animated)
{
    kit::TableViewController::viewDidDisappear(animated);
    // The toolbar belongs to this screen only, so it is hidden when the screen goes.
    if (auto nav = navigationController()) {
        nav->setToolbarHidden(true, animated);
    }
}

bool ForumTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    // Whether a rotation is allowed is left to DataManager's orientation setting.
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ForumTableViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    const double width = screenWidth();
    // Both bars are stretched to the new width; either may be absent.
    for (const std::shared_ptr<kit::View>& bar : { std::static_pointer_cast<kit::View>(searchBar_), std::static_pointer_cast<kit::View>(headerBar_) }) {
        if (bar) {
            auto frame = bar->frame();
            frame.width = width;
            bar->setFrame(frame);
        }
    }
    layoutOverlayView();
    reload();
}

}
