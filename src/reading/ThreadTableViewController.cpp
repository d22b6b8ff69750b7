/*
 * Runs the screen that shows one thread, article, conversation or announcement a page at a time,
 * and every action taken from it. Requests go out through the ReplyHandler member under one key
 * per thread (pageList_); their replies come back to succeeded, which sends first loads and
 * reloads to storeLoad, page turns to storePage and every command to actionSucceeded. Storing a
 * page commits currentPage_, rebuilds the pager strip and rebuilds the rows through
 * ThreadTableBuilder. Menus are built by ThreadActionForms from the screen's current facts and
 * shown through ThreadMenu, whose presses return to menuChosen only after stillOffered checks them
 * again. Replies, edits and reports go through the composer and handOver_, other commands through
 * sendAction, which refuses a duplicate while the same one is out.
 */
#include "reading/ThreadTableViewController.h"

#include "core/ButtonTableItem.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "core/PageTabStrip.h"
#include "core/RouteIDs.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Text.h"
#include "kit/ui/Application.h"
#include "kit/base/Log.h"
#include "kit/base/URL.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TabBarController.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextMeasurer.h"
#include "composer/CQMessageController.h"
#include "reading/ModerationViewController.h"
#include "reading/AdViews.h"
#include "reading/ForumTableViewController.h"
#include "rows/LKThumbViewWithDefault.h"
#include "reading/LoginPopupViewController.h"
#include "reading/PollTableViewController.h"
#include "rows/ThreadSummaryTableItem.h"
#include "rows/TappedThreadSource.h"
#include "rows/ThreadTableDataSource.h"
#include "reading/ThreadTableViewDelegate.h"
#include "core/LKTableView.h"

#include <algorithm>
#include <cmath>

namespace cq {

namespace {

std::string decimal(int value)
{
    return std::to_string(value);
}

using Entry = ThreadActionForms::Entry;

} // namespace

// A sheet of the screen while it is up (thread, moderation or share menu);
// its presses come back to the screen by entry.
class ThreadMenu final : public kit::ActionSheetDelegate {
public:
    // Holds the screen weakly, so an open sheet never keeps a closed screen alive, and keeps its
    // own copy of the entries, so a pressed index maps to what was shown even if the screen's
    // state has changed since.
    ThreadMenu(std::weak_ptr<ThreadTableViewController> screen, int tag, std::vector<Entry> entries)
        : screen_(std::move(screen))
        , tag_(tag)
        , entries_(std::move(entries))
    {
    }

    void actionSheetClickedButtonAtIndex(kit::ActionSheet&, int index) override
    {
        // A screen already gone turns the press into nothing.
        auto screen = screen_.lock();
        if (!screen) {
            return;
        }
        // The bars come back before the entry runs: the Moderation Menu entry opens another sheet
        // that disables them again, and re-enabling after it would leave that sheet up with live
        // bars.
        screen->menuClosed();
        // Any index outside the entries only gives the bars back.
        if (index >= 0 && index < static_cast<int>(entries_.size())) {
            screen->menuChosen(tag_, entries_[static_cast<std::size_t>(index)]);
        }
    }

    void actionSheetCancel(kit::ActionSheet&) override
    {
        // A dismissal without a press still gives the bars back.
        if (auto screen = screen_.lock()) {
            screen->menuClosed();
        }
    }

private:
    std::weak_ptr<ThreadTableViewController> screen_;
    int tag_;
    std::vector<Entry> entries_;
};

// ---- Making the screen --------------------------------------------------------

std::shared_ptr<ThreadTableViewController> ThreadTableViewController::initWithThreadID(const std::string& threadID,
    const kit::Value& query)
{
    // A non-numeric, zero or negative id is logged and gives null, so the route opens nothing.
    const auto id = decimalID(threadID);
    if (!id || *id <= 0) {
        kit::Log::warning("The thread screen was asked to open the malformed id " + threadID);
        return nullptr;
    }
    Kind kind = Kind::Thread;
    // cms set to true wins over conversation; cms present but false falls through to the
    // conversation check.
    if (query.has("cms") && query["cms"].boolValue()) {
        kind = Kind::Article;
    } else if (query.has("conversation")) {
        kind = Kind::Conversation;
    }
    auto screen = std::make_shared<ThreadTableViewController>(*id, kind, query);
    // start() needs a shared pointer to the screen, for its weak observers and the strip's
    // delegate, which exists only once make_shared has returned.
    screen->start();
    return screen;
}

ThreadTableViewController::ThreadTableViewController(int threadID, Kind kind, const kit::Value& query)
    : threadID_(threadID)
    , kind_(kind)
    , pageList_(pageListOf(threadID, kind))
    , seed_(LKThumbViewWithDefault::newSeed())
    , replies_(handling())
{
    auto& hub = DataManager::sharedDataManager();
    // A zero or negative preference becomes one post per page.
    perPage_ = std::max(1, hub.pPostsPerPage());
    searchString_ = query["search"].stringValue();
    // The announcement flag counts only for the Thread kind; an article or conversation carrying
    // it loads as itself.
    isAnnouncement_ = kind_ == Kind::Thread && query["announcement"].intValue() != 0;
    // A value decimalIDIn rejects leaves the announcement id unset, and the request then goes
    // without one.
    if (const auto id = decimalIDIn(query["announcementid"])) {
        announcementID_ = id;
    }
    // The post to open at is rewritten from its number, and a value decimalIDIn rejects is
    // dropped.
    if (const auto post = decimalIDIn(query["gotopost"])) {
        gotoPost_ = decimal(*post);
    }
    // Only the key's presence counts, whatever its value.
    firstPage_ = query.has("firstpage");
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
    threadTitle_ = query["title"].stringValue();
    // The title from the route shows until storeLoad replaces it with the one the forum sends.
    navigationItem().setTitle(threadTitle_);
}

void ThreadTableViewController::start()
{
    // Every observer captures a weak pointer, so the center's closures never keep the screen
    // alive; a notification after it is gone does nothing.
    std::weak_ptr<ThreadTableViewController> weak = self();
    // The notification name carries seed_, so only thumbnails made with this screen's seed open
    // its photo browser.
    imageObserver_ = kit::NotificationCenter::defaultCenter().addObserver(LKThumbViewWithDefault::tapNotificationName(seed_),
        [weak](const kit::Notification& n) {
            if (auto screen = weak.lock()) {
                screen->imageThumbnailClicked(n.object);
            }
        });
    refreshObserver_ = kit::NotificationCenter::defaultCenter().addObserver("refreshThread", [weak](const kit::Notification&) {
        if (auto screen = weak.lock()) {
            screen->refreshThread();
        }
    });
    // The "View Poll" row opens this screen's own poll address.
    PollTableViewController::mapRoute(*kit::Navigator::global(), seed_, this);
    // Alerts raised by the handler report back through a weak pointer.
    replies_.handling().alertDelegate = weak;
    // Announcements have no pages and get no strip; every later use of headerBar_ checks it for
    // null.
    if (!isAnnouncement_) {
        headerBar_ = PageTabStrip::initWithViewController(self());
        headerBar_->setPageDelegate(std::weak_ptr<PageTabStripDelegate>(weak));
    }
    // The first load leaves as soon as the screen exists, before its view appears.
    sendFirstRequest();
    setShowTableShadows(true);
}

ThreadTableViewController::~ThreadTableViewController()
{
    // The window holds a pop-over: it goes with the screen that showed it.
    if (likesPopover_) {
        // The pop-over belongs to the window, so without this it would stay up after the screen is
        // gone.
        likesPopover_->dismiss(false);
    }
    // Ad web views lose their delegate before they are released, so a load that finishes later
    // does not call back into this screen.
    dropAdViews();
    if (headerBar_) {
        // The strip is told to stop reporting page changes to a screen that is going.
        headerBar_->setPageDelegate({});
    }
    // Drops every route mapped with this screen as owner, among them the poll route mapped in
    // start.
    kit::Navigator::global()->removeAllOwnedBy(this);
}

std::shared_ptr<ThreadTableViewController> ThreadTableViewController::self()
{
    return std::static_pointer_cast<ThreadTableViewController>(selfController());
}

ReplyHandler::Handling ThreadTableViewController::handling()
{
    // The handler is a member: these calls never outlive the screen.
    ReplyHandler::Handling h;
    // Each callback captures the raw pointer; the comment above explains why that holds.
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.storesAds = true;
    h.postsCounts = true;
    h.hideLoading = [this] { showLoading(false); };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { succeeded(request, reply); };
    h.passwordRequired = [this](CQFormDataRequest& request, const kit::Value&) { passwordRequired(request); };
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) { loadFailed(request); };
    h.afterParseErrorAlert = [this](CQFormDataRequest& request) { loadFailed(request); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest& request, const kit::HttpError&) { loadFailed(request); };
    // A command that may have been done, or that another screen did, shows
    // on the page loaded again; a post on the last page.
    h.reloadList = [this](const std::string&, const std::string& command) {
        // After a post, once a page has been committed, the last page is loaded, where a new reply
        // lands; before that, or for any other command, the current request is repeated through
        // reloadPressed.
        if (command == "post" && committed_) {
            loadPage(kLastPage);
        } else {
            reloadPressed();
        }
    };
    // A reply whose answer was lost and that the last page shows did
    // arrive: the composer closes as after its success. Else Send comes
    // back, the text kept.
    h.afterUnknownOutcome = [this](CQFormDataRequest& request) {
        // Only a post from the composer has an unknown outcome to settle; other commands are left
        // as they are.
        if (request.mode() != kPostMode) {
            return;
        }
        // The check runs against the page the reload fetched, comparing by author and trimmed
        // text.
        if (!showsSentReply()) {
            // A forum slower than the wait may still add it.
            kit::Application::shared().announce(
                kit::localized("Your reply is not in the thread yet. It may still arrive: r shows the page again; sending it again may post it twice."));
            return;
        }
        // Cleared so that the next reply from the menu is not sent as an answer to the post just
        // answered.
        replyID_ = 0;
        kit::Application::shared().announce(kit::localized("Your reply is in the thread."));
        handOver_.succeeded();
        kit::NotificationCenter::defaultCenter().post("refreshForumList");
    };
    // The composer gets Send back after every failure of its post.
    handOver_.install(h, kPostMode);
    return h;
}

bool ThreadTableViewController::showsSentReply() const
{
    // Forums keep a post's text without the blank lines around it.
    constexpr std::string_view kAround = " \t\r\n";
    // Example: "hello\n\n" sent and "hello" stored match after trimming spaces, tabs, "\r" and
    // "\n" at both ends.
    const auto sent = kit::trim(sentReply_, kAround);
    const auto& me = DataManager::sharedDataManager().loggedInUsername();
    // An empty sent text or no logged-in name gives false; edits and reports leave sentReply_
    // empty, so they never count as arrived.
    if (sent.empty() || me.empty()) {
        return false;
    }
    return std::any_of(threadData_.begin(), threadData_.end(), [&](const kit::Value& post) {
        return post["username"].stringValue() == me && kit::trim(post["edittext"].stringValue(), kAround) == sent;
    });
}

std::string ThreadTableViewController::pageListOf(int threadID, Kind kind)
{
    // The kind word and the id, e.g. thread 42 gives "thread 42": one key per thread, shared by
    // every load, reply and command about it.
    const char* what = kind == Kind::Conversation ? "conversation " : kind == Kind::Article ? "article " : "thread ";
    return what + decimal(threadID);
}

// ---- Requests ----------------------------------------------------------------

std::string ThreadTableViewController::requestURL() const
{
    // With no forum open the request URL is empty.
    auto base = DataManager::sharedDataManager().forumRequestURL();
    return base ? *base + "/colloquo/request.php" : std::string();
}

bool ThreadTableViewController::isLoadingList() const
{
    return replies_.isLoading(pageList_);
}

int ThreadTableViewController::pageCount() const
{
    // Derived from the totals of the last stored reply, so it is the count of the page shown, not
    // of a page being fetched.
    return ThreadTableBuilder::pageCount(totalPosts_, perPage_);
}

void ThreadTableViewController::applyJumpTo()
{
    // Preference 1 asks for the first unread page, 2 for the first page, 3 for the last; any other
    // value leaves currentPage_ as it is. The two named pages are jump values that commitPage
    // later turns into a real page.
    switch (DataManager::sharedDataManager().pJumpToWhere()) {
    case 1:
        currentPage_ = kFirstUnreadPage;
        break;
    case 2:
        currentPage_ = 1;
        break;
    case 3:
        currentPage_ = kLastPage;
        break;
    default:
        break;
    }
}

ThreadTableViewController::Fields ThreadTableViewController::commandFields(bool withSmilies) const
{
    // The fetch command for the kind, with the password once one was given and, when asked and
    // only on ordinary threads with the preference on, the smilies flag; callers add paging.
    Fields fields;
    switch (kind_) {
    case Kind::Article:
        fields = { { "cmd", "get_cms_article" }, { "articleid", decimal(threadID_) } };
        break;
    case Kind::Conversation:
        fields = { { "cmd", "get_conversation" }, { "conversationid", decimal(threadID_) } };
        break;
    case Kind::Thread:
        if (isAnnouncement_) {
            // An announcement is fetched by its forum: the id the screen was opened with goes out
            // as forumid.
            fields = { { "cmd", "get_announcement" }, { "forumid", decimal(threadID_) } };
            if (announcementID_) {
                fields.emplace_back("announcementid", decimal(*announcementID_));
            }
        } else {
            fields = { { "cmd", "get_thread" }, { "threadid", decimal(threadID_) } };
        }
        break;
    }
    if (password_) {
        fields.emplace_back("password", *password_);
    }
    if (withSmilies && kind_ == Kind::Thread && !isAnnouncement_ && DataManager::sharedDataManager().pShowSmilies()) {
        fields.emplace_back("smilies", "1");
    }
    return fields;
}

void ThreadTableViewController::sendFirstRequest()
{
    auto& hub = DataManager::sharedDataManager();
    Fields fields;
    if (kind_ == Kind::Thread && isAnnouncement_) {
        // An announcement is a single page and goes with no paging fields.
        currentPage_ = 1;
        fields = commandFields(false);
    } else if (kind_ == Kind::Thread) {
        fields = commandFields(false);
        if (gotoPost_) {
            // postid is inserted right after cmd. With a post to open at, the jump preference is
            // skipped; the reply's page and gotopostid say where it landed.
            fields.insert(fields.begin() + 1, { "postid", *gotoPost_ });
        } else {
            applyJumpTo();
        }
        // firstpage overrides both the jump preference and any post page.
        if (firstPage_) {
            currentPage_ = 1;
        }
        fields.emplace_back("perpage", decimal(perPage_));
        fields.emplace_back("page", decimal(currentPage_));
        if (hub.pShowSignatures()) {
            fields.emplace_back("signature", 1);
        }
        if (hub.pShowSmilies()) {
            fields.emplace_back("smilies", "1");
        }
    } else {
        fields = commandFields(false);
        fields.emplace_back("perpage", decimal(perPage_));
        // Articles keep whatever currentPage_ holds; only conversations follow the jump
        // preference.
        if (kind_ == Kind::Conversation) {
            applyJumpTo();
        }
        fields.emplace_back("page", decimal(currentPage_));
    }
    // Every role shows that it is loading: a slow forum otherwise leaves an
    // empty screen that looks finished.
    showLoading(true);
    send(kLoadMode, std::move(fields));
}

void ThreadTableViewController::reloadPressed()
{
    // Until a page has arrived there is no page to load again: the first
    // request goes again, with its jump or post.
    if (!committed_) {
        // This repeats the jump or the post as first asked, since currentPage_ may still hold a
        // jump value.
        sendFirstRequest();
        return;
    }
    auto& hub = DataManager::sharedDataManager();
    Fields fields = commandFields(false);
    // Announcements again go without paging.
    if (!(kind_ == Kind::Thread && isAnnouncement_)) {
        fields.emplace_back("perpage", decimal(perPage_));
        fields.emplace_back("page", decimal(currentPage_));
    }
    // The page holding the new reply is asked for by its post; only ordinary threads do this.
    if (landOnPost_ && kind_ == Kind::Thread && !isAnnouncement_) {
        fields.insert(fields.begin() + 1, { "postid", decimal(*landOnPost_) });
    }
    // Cleared every time, so only the first reload after a new post lands on it.
    landOnPost_.reset();
    if (kind_ == Kind::Thread && !isAnnouncement_) {
        if (hub.pShowSmilies()) {
            fields.emplace_back("smilies", "1");
        }
        if (hub.pShowSignatures()) {
            fields.emplace_back("signature", 1);
        }
    }
    showLoading(true);
    send(kLoadMode, std::move(fields));
}

void ThreadTableViewController::loadPreviousPage()
{
    // Page one has no previous page; the bound is checked against the committed page.
    if (currentPage_ >= 2) {
        loadPage(currentPage_ - 1);
    }
}

void ThreadTableViewController::loadNextPage()
{
    // The last page has no next page.
    if (currentPage_ < pageCount()) {
        loadPage(currentPage_ + 1);
    }
}

void ThreadTableViewController::pageChanged(PageTabStrip&, int page)
{
    loadPage(page);
}

void ThreadTableViewController::loadPage(int page)
{
    // Unlike a reload, a page turn adds smilies only through commandFields (ordinary threads) and
    // signatures on every kind.
    Fields fields = commandFields(true);
    if (DataManager::sharedDataManager().pShowSignatures()) {
        fields.emplace_back("signature", 1);
    }
    fields.emplace_back("perpage", decimal(perPage_));
    // The page becomes the current one only when it has arrived.
    fields.emplace_back("page", decimal(page));
    showLoading(true);
    send(kPageMode, std::move(fields));
}

void ThreadTableViewController::cancelLoads()
{
    // Read before the cancel, which clears the running request.
    const bool pageWasLoading = replies_.isRunning(kPageMode);
    replies_.cancelList(pageList_);
    // A cancelled page turn may have left the strip on the page tapped; rebuilding shows the
    // committed page again.
    if (pageWasLoading) {
        buildHeader();
    }
}

void ThreadTableViewController::send(int mode, Fields fields)
{
    // The strip goes back to the page shown when a page it asked for is dropped.
    cancelLoads();
    auto request = CQFormDataRequest::requestWithURL(requestURL());
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    // Sent under pageList_, the key that isLoadingList and cancelLoads look up.
    replies_.sendList(pageList_, std::move(request));
}

// ---- Replies -----------------------------------------------------------------

void ThreadTableViewController::succeeded(CQFormDataRequest& request, const kit::Value& reply)
{
    // Set on any reply, so viewDidAppear can add the menu button once something came back.
    loaded_ = true;
    const auto& data = reply["data"];
    switch (request.mode()) {
    case kLoadMode:
        storeLoad(request, data);
        break;
    case kPageMode:
        storePage(request, data);
        break;
    default:
        // Every command mode goes to actionSucceeded.
        actionSucceeded(request, reply);
        break;
    }
}

void ThreadTableViewController::pageView(CQFormDataRequest& request)
{
    // Key order picks the path: a conversation id wins over an article id, which wins over a
    // thread id; an announcement is logged by its forum id, and a request without one logs
    // "/announcement/".
    std::string path;
    if (auto id = request.getPostValueForKey("conversationid")) {
        path = "/conversation/" + *id;
    } else if (auto article = request.getPostValueForKey("articleid")) {
        path = "/article/" + *article;
    } else if (auto thread = request.getPostValueForKey("threadid")) {
        path = "/thread/" + *thread;
    } else {
        path = "/announcement/" + request.getPostValueForKey("forumid").value_or("");
    }
    DataManager::sharedDataManager().googleAnalyticsPageview(path);
}

void ThreadTableViewController::commitPage(const kit::Value& data, const std::optional<std::string>& asked)
{
    // The plug-in names the page it served; without it the page asked for
    // stands. Either way the page is one of the thread's: a jump-to value or
    // a page past the end never stays the current page.
    int page = 1;
    // A served page wins over the asked one; with neither the page is 1. Example: page 9 served
    // while the thread has 3 pages commits page 3; a page of 0 commits page 1.
    if (data.has("page") && !data["page"].isNil()) {
        page = data["page"].intValue();
    } else if (asked) {
        page = kit::Value(*asked).intValue();
    }
    currentPage_ = std::clamp(page, 1, pageCount());
    // From here on reloads repeat the committed page instead of the first request.
    committed_ = true;
}

void ThreadTableViewController::storeAttachRights(const kit::Value& data)
{
    // canattach in the reply overrides the default the caller set; absent or null, the default
    // stays.
    if (data.has("canattach") && !data["canattach"].isNil()) {
        canAttach_ = data["canattach"].boolValue();
    }
    // Logged out, both rights are dropped, whatever the reply said.
    if (!DataManager::sharedDataManager().loggedIn()) {
        canPost_ = false;
        canAttach_ = false;
    }
}

void ThreadTableViewController::storeLoad(CQFormDataRequest& request, const kit::Value& data)
{
    pageView(request);
    threadData_ = data["posts"].items();
    totalPosts_ = std::max(0, data["total_posts"].intValue());
    commitPage(data, request.getPostValueForKey("page"));
    // Runs after the commit because it compares currentPage_ with the page count.
    checkPage();

    canPost_ = data["canpost"].boolValue();
    // Attaching defaults to allowed; storeAttachRights may take it back.
    canAttach_ = true;
    storeAttachRights(data);

    isSubscribed_ = data["subscribed"].boolValue();
    scrollToPost_ = data["gotopostid"].intValue();
    // A reply without mod keeps the permissions already known.
    if (data.has("mod") && !data["mod"].isNil()) {
        mod_ = data["mod"].intValue();
    }
    pollID_ = data["pollid"].intValue();
    if (const auto& link = data["thread_link"]; !link.isNil()) {
        threadLink_ = link.stringValue();
    }
    // Kept as the reply's value; updateTableWithData reads it as a number.
    if (data.has("digg_count")) {
        diggs_ = data["digg_count"];
    }
    // These two flags only ever turn on; a later reply without them leaves them set.
    if (data["show_diggs"].boolValue()) {
        showDiggs_ = true;
    }
    if (data["has_digged"].boolValue()) {
        hasDigged_ = true;
    }
    // Before the first appearance there is no button to update; viewDidAppear adds it.
    if (appeared_) {
        updateButtons();
    }
    buildHeader();
    if (const auto& title = data["title"]; !title.isNil()) {
        threadTitle_ = title.stringValue();
        navigationItem().setTitle(threadTitle_);
    }
    // An article's replies go to this thread, used as the reply target in postFields.
    if (kind_ == Kind::Article && data.has("threadid")) {
        associatedThreadID_ = data["threadid"].intValue();
    }
    if (kind_ == Kind::Conversation && !data["recipients"].isNil()) {
        recipients_ = data["recipients"].stringValue();
    }
    updateTableWithData();
}

void ThreadTableViewController::storePage(CQFormDataRequest& request, const kit::Value& data)
{
    pageView(request);
    // A page turn stores less than a load: the title, permissions, poll, links and likes stay from
    // the last load.
    threadData_ = data["posts"].items();
    totalPosts_ = std::max(0, data["total_posts"].intValue());
    commitPage(data, request.getPostValueForKey("page"));
    canPost_ = data["canpost"].boolValue();
    canAttach_ = true;
    checkPage();
    storeAttachRights(data);
    isSubscribed_ = data["subscribed"].boolValue();
    // A page turn never scrolls to a post; the table goes to the top instead.
    scrollToPost_ = 0;
    buildHeader();
    tableView()->scrollToTop(false);
    updateTableWithData();
}

void ThreadTableViewController::buildHeader()
{
    auto table = tableView();
    // The strip shows only with a committed page and more posts than fit on one: at 20 per page,
    // 20 posts show none and 21 show it.
    if (headerBar_ && committed_ && perPage_ < totalPosts_) {
        headerBar_->buildPager(totalPosts_, perPage_, currentPage_);
        table->setTableHeaderView(headerBar_);
    } else {
        table->setTableHeaderView(nullptr);
    }
}

void ThreadTableViewController::loadFailed(CQFormDataRequest& request)
{
    // A failure also counts as an answer for adding the menu button.
    loaded_ = true;
    // The strip shows the page that is still shown, whatever was tapped on it.
    if (request.mode() == kPageMode) {
        buildHeader();
    }
}

void ThreadTableViewController::checkPage()
{
    // Only on the thread's last page is the thread taken as read.
    if (currentPage_ != pageCount()) {
        return;
    }
    auto nav = navigationController();
    if (!nav) {
        return;
    }
    const auto& stack = nav->viewControllers();
    auto here = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    // No screen below, or this screen missing from the stack, leaves nothing to mark.
    if (here == stack.end() || here == stack.begin()) {
        return;
    }
    const auto& below = *std::prev(here);
    // The forum, subscription and conversation lists.
    std::shared_ptr<ThreadSummaryTableItem> item;
    // Only a list that adopts TappedThreadSource has a tapped row; its new-post count is set to 0.
    if (auto list = std::dynamic_pointer_cast<TappedThreadSource>(below)) {
        item = list->tappedItem();
    }
    if (item) {
        item->setThreadNew(0);
    }
}

void ThreadTableViewController::refreshThread()
{
    // The reload waits for viewDidAppear, so a hidden screen fetches nothing.
    reloadOnAppear_ = true;
}

// ---- Password ----------------------------------------------------------------

void ThreadTableViewController::passwordRequired(CQFormDataRequest& request)
{
    loaded_ = true;
    // A second demand after a password was given means it was wrong; that alert's dismissal closes
    // the screen.
    if (hasPromptedForPassword_) {
        auto alert = kit::AlertView::make(kit::localized("Error"), kit::localized("Incorrect password specified."), self(),
            kit::localized("OK"));
        alert->setTag(1);
        wrongPasswordAlert_ = alert;
        alert->show();
        return;
    }
    // The refused request's mode and page are kept so the answer retries the same load.
    awaitingPassword_ = { request.mode(), kit::Value(request.getPostValueForKey("page").value_or("")).intValue() };
    auto navigator = kit::Navigator::global();
    // The popup's route exists only for this prompt: it is mapped, opened and removed at once.
    navigator->map("lk://loginPopup", &LoginPopupViewController::initWithNavigatorURL, kit::RouteKind::Modal, 0, this);
    std::weak_ptr<ThreadTableViewController> weak = self();
    // Replacing the observer drops any earlier one, so one prompt has one listener.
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

void ThreadTableViewController::passwordReceived(const kit::Value& password)
{
    // One answer per prompt.
    passwordObserver_.reset();
    // A non-string or empty answer counts as giving up and closes the screen.
    const std::string text = password.isString() ? password.string() : std::string();
    if (text.empty()) {
        closeScreen();
        return;
    }
    hasPromptedForPassword_ = true;
    // Kept for the screen's life: reloads and other pages need it too.
    password_ = text;
    // With nothing recorded the retry is a plain reload.
    const auto awaiting = awaitingPassword_.value_or(std::pair { kLoadMode, 0 });
    awaitingPassword_.reset();
    if (awaiting.first == kPageMode) {
        loadPage(awaiting.second);
    } else {
        reloadPressed();
    }
}

void ThreadTableViewController::alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int)
{
    // Only the wrong-password alert closes the screen; the other alerts pass through.
    if (&alert == wrongPasswordAlert_.lock().get()) {
        closeScreen();
    }
}

void ThreadTableViewController::alertViewCancel(kit::AlertView& alert)
{
    // A cancelled report question drops the pending report id before the shared dismissal rule
    // runs.
    if (&alert == question_.lock().get() && alert.tag() == kReportAlert) {
        reportID_ = 0;
    }
    alertViewDidDismissWithButtonIndex(alert, -1);
}

void ThreadTableViewController::closeScreen()
{
    auto nav = navigationController();
    // closing_ makes the pop happen once; later calls while it animates do nothing.
    if (!nav || closing_) {
        return;
    }
    // Back to the screen below this one, whatever was pushed above it.
    const auto& stack = nav->viewControllers();
    auto here = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    // A screen at the stack's root, or not in it, is never closed.
    if (here != stack.end() && here != stack.begin()) {
        closing_ = true;
        nav->popToViewController(std::prev(here)->get(), true);
    }
}

// ---- Rows --------------------------------------------------------------------

std::optional<std::string> ThreadTableViewController::webLink() const
{
    // Computed from the id, the announcement fields and the link the forum sent.
    return ThreadTableBuilder::webLink(threadID_, isAnnouncement_, announcementID_, threadLink_);
}

bool ThreadTableViewController::showsForum(int forumID) const
{
    auto nav = navigationController();
    if (!nav) {
        return false;
    }
    const auto& stack = nav->viewControllers();
    // True when any forum list in the navigation stack shows this forum.
    return std::any_of(stack.rbegin(), stack.rend(), [forumID](const auto& vc) {
        auto forum = std::dynamic_pointer_cast<ForumTableViewController>(vc);
        return forum && forum->forumID() == forumID;
    });
}

std::shared_ptr<kit::Object> ThreadTableViewController::pagerRow()
{
    auto me = self();
    const int pages = pageCount();
    auto pager = std::make_shared<ButtonTableItem>();
    // Page 1 of 3 gets only Next; page 2 of 3 both; page 3 of 3 only Previous; a single page
    // neither.
    if (currentPage_ >= 2) {
        pager->setLeftButtonText(&ThreadTableViewController::loadPreviousPage, me, kit::localized("Previous Page"));
        if (currentPage_ != pages) {
            pager->setRightButtonText(&ThreadTableViewController::loadNextPage, me, kit::localized("Next Page"));
        }
    } else if (pages > 1) {
        pager->setRightButtonText(&ThreadTableViewController::loadNextPage, me, kit::localized("Next Page"));
    }
    // The caption depends on the kind, the page, the page count and the total.
    pager->setCaption(ThreadTableBuilder::pagerCaption(kind_, currentPage_, pages, totalPosts_));
    return pager;
}

std::shared_ptr<kit::Object> ThreadTableViewController::adRow(bool top)
{
    // Null where the ad setting shows nothing at this place; the builder then adds no ad row.
    if (!AdViews::shown(top ? AdViews::kAfterFirstPost : AdViews::kThreadBottom)) {
        return nullptr;
    }
    // One ad view per place for the life of the screen, so that turning the
    // pages does not fetch another ad each time.
    auto& view = top ? topAd_ : bottomAd_;
    // A stored view of another kind is replaced, so a change of ad kind during the screen's life
    // brings a view of the new kind.
    switch (AdViews::kind()) {
    case AdViews::Kind::JumpTap:
        if (!std::dynamic_pointer_cast<kit::JTAdWidget>(view)) {
            view = AdViews::makeJumpTap(self());
        }
        break;
    case AdViews::Kind::AdMob:
        if (!std::dynamic_pointer_cast<kit::AdMobBannerView>(view)) {
            view = AdViews::makeAdMob(self());
        }
        break;
    case AdViews::Kind::WebPage:
        if (!std::dynamic_pointer_cast<kit::WebView>(view)) {
            auto web = AdViews::makeWebPage(top ? "tt" : "tb", self());
            // The tag tells the bottom web ad (1) from the top one (0).
            web->setTag(top ? 0 : 1);
            view = web;
        }
        break;
    }
    return view;
}

void ThreadTableViewController::dropAdViews()
{
    for (auto* view : { &topAd_, &bottomAd_ }) {
        // Web ad views lose their delegate before the pointer is released.
        if (auto web = std::dynamic_pointer_cast<kit::WebView>(*view)) {
            web->setDelegate({});
        }
        view->reset();
    }
}

void ThreadTableViewController::updateTableWithData()
{
    auto& hub = DataManager::sharedDataManager();
    // Cleared first, so an empty page leaves no stale photos for the browser.
    photoData_ = kit::Value::array();
    // An empty page gives an empty table, without pager or ad rows.
    if (threadData_.empty()) {
        setDataSource(ThreadTableDataSource::make({}, {}));
        return;
    }
    ThreadTableBuilder::Context context;
    context.kind = kind_;
    context.announcement = isAnnouncement_;
    context.seed = seed_;
    context.threadID = threadID_;
    context.pollID = pollID_;
    context.threadTitle = threadTitle_;
    context.webLink = webLink();
    // The likes row needs both the forum's flag and the app option.
    context.showDiggs = showDiggs_ && hub.hasOption("CQ_VIGILO_APP");
    context.diggs = diggs_.intValue();
    context.hasDigged = hasDigged_;
    context.recipients = recipients_;
    context.searchString = searchString_;
    // The builder gets the ticked ids, so ticks survive a rebuild of the rows.
    for (const auto& key : selectedThreadData_.keys()) {
        context.selectedPostIDs.insert(key);
    }
    context.canPost = canPost_;
    context.pictures = ThreadTableBuilder::PictureRules::current();
    context.viglinkSubID = hub.viglinkSubID();
    context.viglinkAPIKey = hub.viglinkAPIKey();
    context.forumURL = hub.forumRequestURL().value_or("");
    context.showsForum = [this](int forumID) { return showsForum(forumID); };
    context.adRow = [this](bool top) { return adRow(top); };
    context.pagerRow = pagerRow();
    context.actionTarget = std::weak_ptr<PostActionTarget>(self());

    auto table = ThreadTableBuilder::build(threadData_, context);
    photoData_ = std::move(table.photos);
    // The forum id is taken from the rows when the builder found one; otherwise the last one
    // stays.
    if (table.forumID) {
        forumID_ = table.forumID;
    }
    setDataSource(ThreadTableDataSource::make({ std::move(table.rows) }, { "" }));
    scrollToPostRow(table.postRows);
}

void ThreadTableViewController::scrollToPostRow(const std::vector<std::size_t>& postRows)
{
    // A target of 0 or less means no scroll is pending.
    if (scrollToPost_ < 1) {
        return;
    }
    for (std::size_t i = 0; i < threadData_.size() && i < postRows.size(); ++i) {
        // postRows[i] is the table row of the i-th post; a target not on this page stays set.
        if (decimalIDIn(threadData_[i]["post_id"]) != scrollToPost_) {
            continue;
        }
        // The first post is already at the top, so it is not scrolled to, but the target is
        // cleared either way.
        if (i > 0) {
            tableView()->scrollToRowAtIndexPath({ 0, static_cast<int>(postRows[i]) }, kit::TableViewScrollPosition::Top, true);
        }
        scrollToPost_ = 0;
        return;
    }
}

// ---- Pictures ----------------------------------------------------------------

void ThreadTableViewController::imageThumbnailClicked(const kit::Value& object)
{
    // Does nothing when no photo-browser query can be built from the tapped object and this
    // screen's photos.
    if (auto query = LKThumbViewWithDefault::photoBrowserQuery(object, photoData_)) {
        kit::Navigator::global()->open("lk://photoView", *query, true);
    }
}

// ---- Post actions --------------------------------------------------------------

const kit::Value* ThreadTableViewController::postRecord(int postID) const
{
    // Linear search over the page shown; null for a post not on it, which callers turn into an
    // empty body or an unknown poster.
    for (const auto& post : threadData_) {
        if (decimalIDIn(post["post_id"]) == postID) {
            return &post;
        }
    }
    return nullptr;
}

void ThreadTableViewController::replyClicked(kit::Button& sender)
{
    // Each post button's tag carries its post id.
    replyID_ = sender.tag();
    const auto* record = postRecord(replyID_);
    const std::string body = record ? ThreadActionForms::quote(*record, DataManager::sharedDataManager()) : std::string();
    showMessageController(body, kind_ == Kind::Conversation ? CQMessageController::kConversationReply : CQMessageController::kReply);
}

void ThreadTableViewController::editClicked(kit::Button& sender)
{
    editID_ = sender.tag();
    const auto* record = postRecord(editID_);
    // The composer may offer deletion only when the forum said the post can be deleted.
    showMessageController(record ? (*record)["edittext"].stringValue() : std::string(), CQMessageController::kEdit,
        record && (*record)["candelete"].boolValue());
}

void ThreadTableViewController::reportClicked(kit::Button& sender)
{
    // A report of this post still on its way is said at once, not asked again.
    if (ReplyHandler::refusedWhileOut({ "post", "report " + decimal(sender.tag()) })) {
        return;
    }
    reportID_ = sender.tag();
    askYesNo(kReportAlert, kit::localized("Are you sure you wish to report this post?"));
}

void ThreadTableViewController::likeClicked(kit::Button& sender)
{
    // A like toggles on the forum: a second press before the reloaded page
    // shows the new state would take the first one back, so the like stays
    // out until that page is here.
    sendAction({ "like", decimal(sender.tag()), pageList_ }, kLikeMode, { { "cmd", "like" }, { "postid", decimal(sender.tag()) } },
        true);
}

void ThreadTableViewController::shareClicked(kit::Button& sender)
{
    shareID_ = sender.tag();
    std::shared_ptr<kit::View> button;
    if (auto shared = std::dynamic_pointer_cast<kit::View>(sender.shared_from_this())) {
        button = shared;
    }
    showSheet(kShareMenuTag, ThreadActionForms::shareMenu(DataManager::sharedDataManager(), cqIsBranded), button);
}

void ThreadTableViewController::queueThread(int postID, bool selected)
{
    // Each tick stores a copy of the post under its id text, apart from threadData_, so ticks
    // outlive page turns; a post not on the page is neither added nor removed.
    const std::string key = decimal(postID);
    for (const auto& post : threadData_) {
        if (decimalIDIn(post["post_id"]) != postID) {
            continue;
        }
        if (selected) {
            selectedThreadData_.set(key, post);
        } else {
            selectedThreadData_.erase(key);
        }
    }
}

void ThreadTableViewController::askYesNo(int tag, const std::string& message)
{
    // "No" is the cancel button: only a press of "Yes" acts.
    auto alert = kit::AlertView::make("", message, self(), kit::localized("No"), { kit::localized("Yes") });
    alert->setTag(tag);
    // Only the newest question is answered: alertViewClickedButtonAtIndex ignores any other alert.
    question_ = alert;
    alert->show();
}

void ThreadTableViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    if (&alert != question_.lock().get()) {
        return;
    }
    // Index 1 is "Yes"; the cancel button "No" never acts.
    const bool yes = buttonIndex == 1;
    switch (alert.tag()) {
    case kReportAlert:
        if (yes) {
            showMessageController("", CQMessageController::kReport);
        } else {
            reportID_ = 0;
        }
        break;
    case kEMailUpdatesAlert:
        // Index 1 is "Yes" and 2 is "No", as toggleSubscription made them; any other index sends
        // nothing.
        if (buttonIndex == 1 || buttonIndex == 2) {
            subscribe({ { "emailupdate", buttonIndex == 1 ? "1" : "0" } });
        }
        break;
    case kSubscriptionTypeAlert:
        if (buttonIndex >= 1 && buttonIndex <= 3) {
            // Indices 1, 2 and 3 map in order to the None, Immediate and Delayed buttons.
            static const char* const types[] = { "none", "immediate", "delayed" };
            subscribe({ { "subtype", types[buttonIndex - 1] } });
        }
        break;
    case kDeleteThreadAlert:
        if (yes) {
            // Confirmed deletion goes out directly; on success the screen closes.
            sendAction(threadCommand("moderation", false), kDeleteMode,
                { { "cmd", "moderation" }, { "threadid", decimal(threadID_) }, { "do", "deletethread" } }, true);
        }
        break;
    case kDeletePostsAlert:
        if (yes) {
            sendAction(threadCommand("moderation", false), kDeleteMode,
                { { "cmd", "moderation" }, { "threadid", decimal(threadID_) }, { "do", "deleteposts" },
                    { "postids", ThreadActionForms::postIDs(selectedThreadData_) } },
                true);
        }
        break;
    default:
        break;
    }
}

// ---- The composer --------------------------------------------------------------

void ThreadTableViewController::showMessageController(const std::string& body, int type, bool canDelete)
{
    // The composer is built for the forum known from the last rows and for this thread.
    auto composer = CQMessageController::initWithForumID(forumID_, threadID_);
    composer->setCQdelegate(std::weak_ptr<CQMessageControllerDelegate>(self()));
    composer->setBody(body);
    composer->setCanAttach(canAttach_);
    composer->setPostType(type);
    composer->setCanDelete(canDelete);
    handOver_.present(*this, composer);
}

void ThreadTableViewController::composeController(kit::MessageController& composer,
    const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    // Only the app's own composer carries a post type and attachments; anything else is ignored.
    auto* post = dynamic_cast<CQMessageController*>(&composer);
    if (!post) {
        return;
    }
    ThreadActionForms::Post form;
    form.type = post->postType();
    form.kind = kind_;
    form.forumID = forumID_.value_or(0);
    form.threadID = threadID_;
    form.associatedThreadID = associatedThreadID_;
    form.replyID = replyID_;
    form.editID = editID_;
    form.reportID = reportID_;
    // The first field's text is the message; no fields, or a null first field, give an empty
    // message.
    form.message = fields.empty() || !fields.front() ? std::string() : fields.front()->text();
    form.attachmentIDs = post->joinedAttachmentIDs();
    // poststarttime goes first, ahead of the fields of the command.
    Fields request { { "poststarttime", std::to_string(post->postStartTime()) } };
    for (auto& field : ThreadActionForms::postFields(form, DataManager::sharedDataManager())) {
        request.push_back(std::move(field));
    }
    // One post at a time for what it answers: the post or the thread.
    const std::string what = form.type == CQMessageController::kEdit ? "edit " + decimal(editID_)
        : form.type == CQMessageController::kReport                    ? "report " + decimal(reportID_)
                                                                       : "thread " + decimal(threadID_);
    auto sending = CQFormDataRequest::requestWithURL(requestURL());
    sending->setMode(kPostMode);
    for (const auto& [key, value] : request) {
        sending->setPostValue(key, value);
    }
    // Kept for showsSentReply; edits and reports leave it empty so they never count as a reply
    // that arrived.
    sentReply_ = form.type == CQMessageController::kEdit || form.type == CQMessageController::kReport ? std::string() : form.message;
    // A report shows nowhere; the others show on the thread's pages.
    handOver_.send(replies_, { "post", what, {}, form.type == CQMessageController::kReport ? std::string() : pageList_ },
        std::move(sending));
}

void ThreadTableViewController::deletePost(CQMessageController&, const std::string&)
{
    // The deleted post is the one being edited.
    sendAction({ "delete_post", decimal(editID_), {}, pageList_ }, kDeletePostMode,
        { { "cmd", "delete_post" }, { "threadid", decimal(threadID_) }, { "postid", decimal(editID_) } }, true);
}

// ---- Requests of the actions and their replies ------------------------------------

ReplyHandler::Command ThreadTableViewController::threadCommand(std::string command, bool shownByPage) const
{
    // The third slot names pageList_ only when the command's effect shows on the page; the fourth
    // always names it.
    return { std::move(command), decimal(threadID_), shownByPage ? pageList_ : "", pageList_ };
}

void ThreadTableViewController::sendAction(ReplyHandler::Command command, int mode, Fields fields, bool showsLoading)
{
    auto request = CQFormDataRequest::requestWithURL(requestURL());
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    // A press that comes while the same command for the same post or thread
    // is out (a double tap, a menu opened again) is refused, and says so.
    if (replies_.sendCommand(std::move(command), std::move(request)) && showsLoading) {
        showLoading(true);
    }
}

void ThreadTableViewController::actionSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    switch (request.mode()) {
    case kPostMode:
        // A new reply is shown where it landed: its page, scrolled to it.
        if (const auto posted = decimalIDIn(reply["data"]["postid"]); posted && editID_ == 0 && reportID_ == 0) {
            landOnPost_ = *posted;
        }
        replyID_ = 0;
        editID_ = 0;
        reportID_ = 0;
        // Every post clears the ticks, so a multi-quote is not offered again for posts already
        // quoted.
        selectedThreadData_ = kit::Value::object();
        reloadOnAppear_ = true;
        // A composer cancelled while its post went: nothing appears again.
        if (!handOver_.succeeded() && isVisible()) {
            reloadOnAppear_ = false;
            reloadPressed();
        }
        // The lists below count the replies and show the last poster.
        kit::NotificationCenter::defaultCenter().post("refreshForumList");
        break;
    case kSubscribeMode:
        // What the command did, not a flip: a page that came meanwhile has
        // set the flag from the forum already, and flipping it again would
        // offer the command just done.
        isSubscribed_ = request.getPostValueForKey("cmd") == std::optional<std::string>("subscribe_thread");
        kit::NotificationCenter::defaultCenter().post("refreshSubs");
        break;
    case kModerateMode:
        if (!moderationNotice_.empty()) {
            // The notice is announced once and emptied.
            kit::Application::shared().announce(std::exchange(moderationNotice_, std::string()));
        }
        reloadPressed();
        break;
    case kLikeMode:
        reloadPressed();
        break;
    case kUndeleteMode:
        selectedThreadData_ = kit::Value::object();
        reloadPressed();
        break;
    case kDeleteMode:
        closeScreen();
        break;
    case kShareMode:
        shareFacebook(reply["data"]);
        break;
    case kDeletePostMode: {
        // Only the thread's own first post takes the thread with it; the
        // first post of a later page is just a post.
        const bool threadGone = currentPage_ <= 1 && !threadData_.empty() && decimalIDIn(threadData_.front()["post_id"]) == editID_;
        if (threadGone) {
            closeScreen();
        } else {
            editID_ = 0;
            reloadPressed();
        }
        break;
    }
    default:
        break;
    }
}

// ---- Menus -----------------------------------------------------------------------

void ThreadTableViewController::setBarsEnabled(bool enabled)
{
    // Both bar buttons are disabled and the back button hidden while a sheet is up, so no
    // navigation starts under it.
    if (const auto& left = navigationItem().leftBarButtonItem()) {
        left->setEnabled(enabled);
    }
    if (const auto& right = navigationItem().rightBarButtonItem()) {
        right->setEnabled(enabled);
    }
    navigationItem().setHidesBackButton(!enabled, true);
}

void ThreadTableViewController::showSheet(int tag, const std::vector<Entry>& entries, const std::shared_ptr<kit::View>& from)
{
    setBarsEnabled(false);
    std::vector<std::string> titles;
    for (const auto entry : entries) {
        titles.push_back(ThreadActionForms::title(entry));
    }
    // The sheet's presses go to a fresh ThreadMenu holding these entries; the tag says which menu
    // it was.
    menu_ = std::make_shared<ThreadMenu>(self(), tag, entries);
    popup_ = kit::ActionSheet::make("", menu_, kit::localized("Cancel"), std::nullopt, std::move(titles));
    popup_->setTag(tag);
    // On a tablet the sheet points at the pressed button's top centre, or else at the right bar
    // button; otherwise it covers the tab bar's view, or this screen's view without one.
    if (kit::Device::current().isTablet()) {
        if (from) {
            popup_->showFromRect({ from->frame().width / 2, 0, 0, 0 }, from, true);
            return;
        }
        if (const auto& right = navigationItem().rightBarButtonItem()) {
            popup_->showFromBarButtonItem(right, true);
            return;
        }
    }
    auto shell = tabBarController();
    popup_->showInView(shell ? shell->view() : view());
}

void ThreadTableViewController::menuClosed()
{
    setBarsEnabled(true);
}

ThreadActionForms::MenuFacts ThreadTableViewController::menuFacts() const
{
    // The facts are read fresh on each call, so a menu rebuilt later reflects replies that came
    // meanwhile.
    ThreadActionForms::MenuFacts facts;
    facts.loggedIn = DataManager::sharedDataManager().loggedIn();
    facts.canPost = canPost_;
    facts.ticked = !selectedThreadData_.keys().empty();
    facts.kind = kind_;
    facts.subscribed = isSubscribed_;
    facts.mod = mod_;
    facts.branded = cqIsBranded;
    return facts;
}

void ThreadTableViewController::multiButtonPressed()
{
    showSheet(kThreadMenuTag, ThreadActionForms::threadMenu(menuFacts()));
}

bool ThreadTableViewController::stillOffered(int sheetTag, Entry entry) const
{
    // Rebuilds the menu from the current state and checks the entry is still in it.
    const auto offers = [entry](const std::vector<Entry>& entries) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    switch (sheetTag) {
    case kThreadMenuTag:
        return offers(ThreadActionForms::threadMenu(menuFacts()));
    case kModerationMenuTag:
        // A moderation stays out until the page that shows it is here, so an
        // entry of the page before cannot undo it.
        return offers(ThreadActionForms::moderationMenu(mod_, !selectedThreadData_.keys().empty(), DataManager::sharedDataManager()));
    // Share menu entries and any other tag always pass.
    default:
        return true;
    }
}

void ThreadTableViewController::moderationButtonPressed()
{
    showSheet(kModerationMenuTag,
        ThreadActionForms::moderationMenu(mod_, !selectedThreadData_.keys().empty(), DataManager::sharedDataManager()));
}

void ThreadTableViewController::menuChosen(int sheetTag, Entry entry)
{
    // A menu opened before the last command had its effect may name what no
    // longer holds ("Subscribe" once subscribed, "Stick" once stuck), and the
    // forum toggles: such an entry would do the opposite of what it says.
    if (!stillOffered(sheetTag, entry)) {
        return;
    }
    const bool conversation = kind_ == Kind::Conversation;
    switch (entry) {
    case Entry::RefreshPage:
        reloadPressed();
        break;
    case Entry::ReplyToThread:
    case Entry::ReplyToArticle:
        showMessageController("", CQMessageController::kReply);
        break;
    case Entry::ReplyToConversation:
        showMessageController("", CQMessageController::kConversationReply);
        break;
    case Entry::MultiQuoteReply:
        showMessageController(ThreadActionForms::multiQuote(selectedThreadData_, DataManager::sharedDataManager()),
            conversation ? CQMessageController::kConversationReply : CQMessageController::kReply);
        break;
    case Entry::Subscribe:
    case Entry::Unsubscribe:
        toggleSubscription();
        break;
    case Entry::Home:
        ForumOpener::backForumOpener();
        break;
    case Entry::ModerationMenu:
        moderationButtonPressed();
        break;
    case Entry::EMail:
        shareByMail();
        break;
    case Entry::Facebook:
        // The post is fetched first; the reply opens the feed dialog through shareFacebook.
        sendAction({ "share", decimal(shareID_) }, kShareMode,
            { { "cmd", "get_post" }, { "postid", decimal(shareID_) }, { "type", "facebook" } }, false);
        break;
    default:
        // The remaining entries are moderation actions; any entry without one does nothing.
        if (const auto action = ThreadActionForms::action(entry)) {
            doModeration(*action);
        }
        break;
    }
}

// ---- Subscription ------------------------------------------------------------------

void ThreadTableViewController::toggleSubscription()
{
    // A press while one is out is told so at once, not asked first.
    if (ReplyHandler::refusedWhileOut(threadCommand("subscription", false))) {
        // Refused presses return before any question is asked.
        return;
    }
    // Unsubscribing asks nothing.
    if (isSubscribed_) {
        sendAction(threadCommand("subscription", false), kSubscribeMode,
            { { "cmd", "unsubscribe_thread" }, { "threadid", decimal(threadID_) } }, true);
        return;
    }
    std::shared_ptr<kit::AlertView> alert;
    switch (ThreadActionForms::subscription(DataManager::sharedDataManager())) {
    case ThreadActionForms::Subscription::AskEMail:
        alert = kit::AlertView::make("", kit::localized("Do you want to also be notified by e-mail when this thread is updated?"), self(),
            kit::localized("Cancel"), { kit::localized("Yes"), kit::localized("No") });
        alert->setTag(kEMailUpdatesAlert);
        break;
    case ThreadActionForms::Subscription::AskType:
        alert = kit::AlertView::make("", kit::localized("Which type of Email subscription would you like?"), self(), kit::localized("Cancel"),
            { kit::localized("None"), kit::localized("Immediate"), kit::localized("Delayed") });
        alert->setTag(kSubscriptionTypeAlert);
        break;
    case ThreadActionForms::Subscription::Direct:
        // Platforms that ask nothing subscribe at once and show no alert.
        subscribe({});
        return;
    }
    question_ = alert;
    alert->show();
}

void ThreadTableViewController::subscribe(Fields extra)
{
    Fields fields { { "cmd", "subscribe_thread" }, { "threadid", decimal(threadID_) } };
    for (auto& field : extra) {
        fields.push_back(std::move(field));
    }
    sendAction(threadCommand("subscription", false), kSubscribeMode, std::move(fields), true);
}

// ---- Moderation ----------------------------------------------------------------------

void ThreadTableViewController::doModeration(int action)
{
    // Anything outside the Action range is ignored.
    if (action < 0 || action > ThreadActionForms::kUndelete) {
        return;
    }
    auto& hub = DataManager::sharedDataManager();
    // isVB, isXEN and isIPB forums delete and move through the moderation screen; others confirm
    // with an alert and send the command directly.
    const bool ownScreen = hub.isVB() || hub.isXEN() || hub.isIPB();
    switch (action) {
    case ThreadActionForms::kDeleteThread:
        if (ownScreen) {
            pushModeration(ModerationViewController::kDeleteThread, kit::Value::object().set("threadid", decimal(threadID_)));
        } else if (!ReplyHandler::refusedWhileOut(threadCommand("moderation", false))) {
            askYesNo(kDeleteThreadAlert, kit::localized("Are you sure you wish to delete this thread?  This operation cannot be undone."));
        }
        return;
    case ThreadActionForms::kDeletePosts:
        if (ownScreen) {
            // In the posts' order, whatever order the ticks were kept in.
            auto sorted = kit::Value::array();
            const std::string joined = ThreadActionForms::postIDs(selectedThreadData_);
            // Splits the joined ids into an array: "7,12" gives "7" and "12"; no ticks give an
            // empty array.
            for (std::size_t at = 0; at < joined.size();) {
                const auto comma = joined.find(',', at);
                sorted.push(joined.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                at = comma == std::string::npos ? joined.size() : comma + 1;
            }
            pushModeration(ModerationViewController::kDeletePosts, kit::Value::object().set("postids", sorted));
        } else if (!ReplyHandler::refusedWhileOut(threadCommand("moderation", false))) {
            askYesNo(kDeletePostsAlert,
                kit::format(kit::localized("Are you sure you wish to delete %d post(s) from this thread?  This operation cannot be undone."),
                    { kit::arg(static_cast<int>(selectedThreadData_.keys().size())) }));
        }
        return;
    case ThreadActionForms::kMoveThread:
        pushModeration(ModerationViewController::kMoveThread,
            kit::Value::object().set("threadid", decimal(threadID_)).set("thread_title", threadTitle_));
        return;
    default:
        break;
    }
    const auto fields = ThreadActionForms::moderationFields(static_cast<ThreadActionForms::Action>(action), threadID_,
        ThreadActionForms::postIDs(selectedThreadData_), hub);
    if (!fields) {
        return;
    }
    // What the page shows of the thread's state changes only with the page,
    // so the status line says what was done.
    static const char* const notices[] = { "Thread opened.", "Thread closed.", "Thread stuck.", "Thread unstuck." };
    // The notice is set only when no such command is out, so a refused duplicate announces
    // nothing; the array is indexed by the action, open to unstick.
    if (action >= ThreadActionForms::kOpen && action <= ThreadActionForms::kUnstick && !ReplyHandler::isOut(threadCommand("moderation", true))) {
        moderationNotice_ = kit::localized(notices[action]);
    }
    // Undelete has its own mode so that its success also clears the ticks.
    sendAction(threadCommand("moderation", true), action == ThreadActionForms::kUndelete ? kUndeleteMode : kModerateMode, *fields, true);
}

void ThreadTableViewController::pushModeration(int mode, kit::Value data)
{
    // Each push builds a new moderation screen, given the thread's permissions and the action's
    // data.
    mvc_ = ModerationViewController::init();
    mvc_->setModerationMode(mode);
    mvc_->setPermissions(mod_);
    mvc_->setData(std::move(data));
    if (auto nav = navigationController()) {
        nav->pushViewController(mvc_, true);
    }
}

// ---- Sharing ---------------------------------------------------------------------------

void ThreadTableViewController::shareByMail()
{
    auto& hub = DataManager::sharedDataManager();
    // A post not on the page gives a mail with "<unknown>" as poster and no link.
    const auto mail = ThreadActionForms::shareMail(postRecord(shareID_), shareID_, threadID_, threadTitle_,
        hub.getCurrentForumInfo()["name"].stringValue(), hub, cqIsBranded);
    mail_ = kit::MailComposeViewController::make();
    mail_->setMailComposeDelegate(std::weak_ptr<kit::MailComposeViewControllerDelegate>(self()));
    mail_->setSubject(mail.subject);
    mail_->setMessageBody(mail.body, true);
    // In a navigation bar of its own, for its Cancel and Send.
    auto nav = std::make_shared<kit::NavigationController>();
    // Pushed without animation, as the first screen of its own bar.
    nav->pushViewController(mail_, false);
    presentModalViewController(nav, true);
}

void ThreadTableViewController::mailComposeControllerDidFinish(kit::MailComposeViewController&,
    kit::MailComposeViewControllerDelegate::Result)
{
    dismissModalViewController(true);
    // Released once dismissed, so the next share builds a new composer.
    mail_.reset();
}

void ThreadTableViewController::shareFacebook(const kit::Value& data)
{
    auto& hub = DataManager::sharedDataManager();
    const auto& session = hub.facebook();
    // With no session the fetched post is dropped and no dialog opens.
    if (!session) {
        return;
    }
    session->openDialog("feed", ThreadActionForms::feedParameters(data, shareID_, threadTitle_, hub), std::weak_ptr<kit::Object>(self()));
}

// ---- Likes ---------------------------------------------------------------------------

void ThreadTableViewController::otherLikesClicked(const std::string& postID)
{
    const auto id = decimalID(postID);
    // A non-numeric id, or a post no longer on the page, does nothing.
    const kit::Value* record = id ? postRecord(*id) : nullptr;
    if (record) {
        closeLikes();
        auto root = view();
        const kit::Rect bounds = root->frame();
        const std::string text = (*record)["likesusers"].stringValue();
        const auto font = kit::Font::boldSystem(10);
        // The text is measured at 250 points wide and capped at 300 points tall.
        const double h = std::min(300.0, kit::TextMeasurer::shared()->size(text, font, { 250, 100000 }).height);
        // A box over the screen that the next touch anywhere else closes:
        // the window's pop-over, so that it shows at once above the list and
        // goes as any pop-over goes.
        auto content = std::make_shared<kit::ViewController>();
        auto box = content->view();
        box->setFrame({ 0, 0, 250, h + 20 });
        box->setBackgroundColor(kit::Color::black());
        box->setAlpha(0.9);
        auto label = std::make_shared<kit::Label>(kit::Rect { 5, 5, 240, h + 10 });
        label->setText(text);
        label->setNumberOfLines(0);
        label->setBackgroundColor(kit::Color::clear());
        label->setFont(font);
        label->setTextColor(kit::Color::whiteColor());
        box->addSubview(label);
        likesPopover_ = kit::Popover::make(content);
        likesPopover_->setPopoverContentSize({ 250, h + 20 });
        // Centred on the screen: bounds 320 by 480 with a 100-point text give a box at x 35, y
        // 180, 250 by 120.
        likesPopover_->presentFromRect(
            { std::floor(bounds.width / 2 - 125), std::floor(bounds.height / 2 - (h + 20) / 2), 250, h + 20 }, root, true);
    }
}

void ThreadTableViewController::closeLikes()
{
    if (likesPopover_) {
        // Any box still up closes before the next.
        likesPopover_->dismiss(true);
        likesPopover_.reset();
    }
}

void ThreadTableViewController::updateButtons()
{
    // A fresh button is made on each call, aimed at the thread menu.
    auto menu = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
    menu->setTarget(self(), &ThreadTableViewController::multiButtonPressed);
    navigationItem().setRightBarButtonItem(menu);
}

// ---- Table and lifecycle -------------------------------------------------------

std::shared_ptr<kit::TableViewDelegate> ThreadTableViewController::createDelegate()
{
    return std::make_shared<ThreadTableViewDelegate>(self());
}

void ThreadTableViewController::showLoading(bool show)
{
    // Hiding goes to the base class; showing replaces the loading view with a "Loading..." label.
    if (!show) {
        kit::TableViewController::showLoading(false);
        return;
    }
    setLoadingView(std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::BlackBezel, kit::localized("Loading...")));
}

void ThreadTableViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    // The strip shows only if a page was committed before the view loaded.
    buildHeader();
}

void ThreadTableViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // No separators below the last row.
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
}

void ThreadTableViewController::viewDidAppear(bool animated)
{
    kit::TableViewController::viewDidAppear(animated);
    appeared_ = true;
    // A flagged reload runs now that the screen is visible.
    if (reloadOnAppear_) {
        reloadOnAppear_ = false;
        reloadPressed();
        updateButtons();
    }
    if (loaded_) {
        updateButtons();
    }
    if (headerBar_) {
        headerBar_->pagerRotated();
    }
    std::weak_ptr<ThreadTableViewController> weak = self();
    // The likes route is mapped only while the screen is visible and removed in viewDidDisappear.
    kit::Navigator::global()->mapObject("lk://likes/(otherLikesClicked:)", self(), [weak](const std::string& postID, const kit::Value&) {
        if (auto screen = weak.lock()) {
            screen->otherLikesClicked(postID);
        }
    });
    reload();
}

void ThreadTableViewController::viewDidDisappear(bool animated)
{
    kit::TableViewController::viewDidDisappear(animated);
    kit::Navigator::global()->remove("lk://likes/(otherLikesClicked:)", this);
}

bool ThreadTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    // The app-wide setting decides, not this screen.
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ThreadTableViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    // The strip re-lays itself out for the new width before the rows are reloaded.
    if (headerBar_) {
        headerBar_->pagerRotated();
    }
    reload();
}

// ---- Ads ---------------------------------------------------------------------

bool ThreadTableViewController::webViewShouldStartLoad(kit::WebView&, const std::string& url, NavigationType type)
{
    // Ad web views follow the ad rules for what they may load.
    return AdViews::shouldStartLoad(url, type);
}

std::string ThreadTableViewController::publisherId(kit::JTAdWidget&)
{
    return AdViews::publisherId();
}

std::string ThreadTableViewController::site(kit::JTAdWidget&)
{
    return AdViews::site();
}

std::string ThreadTableViewController::adSpot(kit::JTAdWidget&)
{
    return AdViews::adSpot();
}

}
