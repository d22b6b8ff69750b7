/*
 * Shows the logged-in user's thread subscriptions and favourite forums under two tabs, paged by
 * perFetch. reloadPressed asks the forum's request.php for the shown list through replies_.
 * Success comes back to requestSucceeded, which stores the data and totals, builds the pager strip
 * and header, and calls updateTableWithData to make rows and a SubscriptionTableDataSource.
 * Deletes and moves arrive from that data source: an unsubscribe goes to the plug-in as a command,
 * while favourite deletes and reorders are written to stored forum data and the page loads again.
 * currentPage_ is the shown tab's page, and each tab's page is saved in subCurrentPage_ or
 * forumsCurrentPage_.
 */
#include "community/SubscriptionViewController.h"

#include "core/ReplyValues.h"
#include "community/SubscriptionTableDataSource.h"
#include "community/SubscriptionTableDelegate.h"
#include "core/ButtonTableItem.h"
#include "core/CQFormDataRequest.h"
#include "core/CQTableLongTextItem.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "core/ForumTableItem.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableView.h"
#include "rows/ThreadSummaryTableItem.h"

#include <algorithm>

namespace cq {

namespace {

// Puts the separator only between parts: {"5","3"} with "," gives "5,3", and an empty list gives
// an empty string.
std::string join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

}

// The URL and query are ignored. start runs here because it needs the screen already held by a
// shared pointer.
std::shared_ptr<SubscriptionViewController> SubscriptionViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    auto screen = std::make_shared<SubscriptionViewController>();
    screen->start();
    return screen;
}

// replies_ is built from handling(), whose callbacks capture this.
SubscriptionViewController::SubscriptionViewController()
    : replies_(handling())
{
    setTitle(kit::localized("Subscribed"));
    navigationItem().setTitle(kit::localized("Subscribed"));
    tabBarItem()->setTitle(kit::localized("Subscribed"));
    tabBarItem()->setImage("tabBookmark.png");
    setVariableHeightRows(true);
    setShowTableShadows(true);
}

// What needs the screen's own shared pointer.
void SubscriptionViewController::start()
{
    // The observers hold a weak pointer, so they do not keep the screen alive, and they do nothing
    // once it is gone.
    std::weak_ptr<SubscriptionViewController> weak = self();
    auto& center = kit::NotificationCenter::defaultCenter();
    // refreshSubs only marks the list stale; the load waits for the next appearance.
    refreshObserver_ = center.addObserver("refreshSubs", [weak](const kit::Notification&) {
        if (auto screen = weak.lock())
            screen->refreshSubs();
    });
    reloadObserver_ = center.addObserver("reloadSubs", [weak](const kit::Notification&) {
        // A tab never shown loads when its view does; loading it here
        // would load it twice.
        if (auto screen = weak.lock(); screen && screen->isViewLoaded())
            screen->initialLoad();
    });
}

std::shared_ptr<SubscriptionViewController> SubscriptionViewController::self()
{
    return std::static_pointer_cast<SubscriptionViewController>(selfController());
}

ReplyHandler::Handling SubscriptionViewController::handling()
{
    ReplyHandler::Handling h;
    // A command that may have been done, or that ended after the screen
    // that sent it went, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { requestSucceeded(request, reply); };
    h.hideLoading = [this] { showLoading(false); };
    // Only replies that succeeded carry counts worth showing: a refused one
    // must not clear the badges.
    h.postsCounts = true;
    return h;
}

// Never below 1, so page arithmetic never divides by zero; a setting of 0 gives pages of one.
int SubscriptionViewController::perFetch() const
{
    return std::max(1, DataManager::sharedDataManager().pThreadsPerFetch());
}

// Rounds up and returns at least 1: a total of 41 at 20 per page gives (41 + 19) / 20 = 3, and a
// total of 0 gives 1. A negative total counts as 0.
int SubscriptionViewController::pageCount(int total, int perPage)
{
    perPage = std::max(1, perPage);
    return std::max(1, (std::max(0, total) + perPage - 1) / perPage);
}

double SubscriptionViewController::screenWidth() const
{
    return kit::Device::current().screenSize().width;
}

// ---- View -----------------------------------------------------------------------

std::shared_ptr<kit::TableViewDelegate> SubscriptionViewController::createDelegate()
{
    // Taps and edit styles go to SubscriptionTableDelegate.
    return std::make_shared<SubscriptionTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void SubscriptionViewController::loadView()
{
    kit::TableViewController::loadView();
    // initialLoad runs at the end of loadView, so a pending reload on appearance would load a
    // second time.
    reloadOnAppear_ = false;
    const double width = screenWidth();
    // The header starts one bar high, holding only the list tabs; layoutHeader later adds the page
    // strip below them.
    header_ = std::make_shared<kit::View>(kit::Rect { 0, 0, width, kBarHeight });
    threadsForumsBar_ = std::make_shared<kit::TabStrip>(kit::Rect { 0, 0, width, kBarHeight });
    std::vector<std::shared_ptr<kit::TabItem>> tabs { std::make_shared<kit::TabItem>(kit::localized("Threads")) };
    // The Forums tab is added only where featureSupported holds for these arguments; otherwise the
    // strip has a single Threads tab.
    if (DataManager::sharedDataManager().featureSupported("1.7.0", "1.3.0", "1.1.0", "1.1.0", "1.0.0"))
        tabs.push_back(std::make_shared<kit::TabItem>(kit::localized("Forums")));
    threadsForumsBar_->setItems(std::move(tabs));
    threadsForumsBar_->setSelectedTabIndex(0);
    // The strip reports selections to tabBar through a weak delegate.
    threadsForumsBar_->setDelegate(std::weak_ptr<kit::TabStripDelegate>(self()));
    header_->addSubview(threadsForumsBar_);
    tableView()->setTableHeaderView(header_);
    initialLoad();
}

void SubscriptionViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
}

void SubscriptionViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // A thread row whose new mark the thread screen cleared shows it cleared.
    reload();
    tappedItem_.reset();
    // Set by refreshSubs; the flag is cleared before the load, so it is taken once.
    if (reloadOnAppear_) {
        reloadOnAppear_ = false;
        initialLoad();
    }
}

void SubscriptionViewController::showLoading(bool show)
{
    // Passing null removes the loading view.
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::BlackBezel, kit::localized("Loading..."))
                        : nullptr);
}

kit::Rect SubscriptionViewController::rectForOverlayView()
{
    // The two-tab bar stays visible above the loading and empty views.
    auto rect = tableView()->frame();
    // The keyboard's height comes off first, then the bar's. With frame height 400 and no
    // keyboard, the overlay starts kBarHeight lower and is 400 - kBarHeight high, never below 0.
    rect.height -= keyboardHeight();
    rect.y += kBarHeight;
    rect.height = std::max(0.0, rect.height - kBarHeight);
    return rect;
}

void SubscriptionViewController::showEmpty(bool show)
{
    // While logged out, no empty view is shown; the logged-out label stands in for the list.
    if (!show || !DataManager::sharedDataManager().loggedIn()) {
        kit::TableViewController::showEmpty(false);
        return;
    }
    // The text follows the shown tab: pageMode_ 0 is threads, 1 is favourite forums.
    const bool threads = pageMode_ == 0;
    auto empty = std::make_shared<kit::ErrorView>(
        kit::localized(threads ? "No Subscriptions" : "No Favorite Forums"),
        kit::localized(threads ? "You have no thread subscriptions.  While viewing a thread, tap \"Subscribe to Thread\" to add a new subscription."
                               : "You have no favorite forums.  While viewing a forum, tap \"Add To Favorites\" to add a favorite forum."),
        dataSource() ? dataSource()->imageForEmpty() : std::string());
    empty->setBackgroundColor(tableView()->backgroundColor());
    setEmptyView(std::move(empty));
    // The table's data source is cleared and the table reloaded, so no rows remain under the empty
    // view.
    tableView()->setDataSource({});
    tableView()->reloadData();
}

bool SubscriptionViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void SubscriptionViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    // Each view that exists is resized to the new screen width; the logged-out label keeps its
    // 10-point margins.
    const double width = screenWidth();
    if (pageTabStrip_)
        pageTabStrip_->pagerRotated();
    if (loggedOutLabel_)
        loggedOutLabel_->setFrame({ 10, 10, width - 20, 40 });
    if (threadsForumsBar_)
        threadsForumsBar_->setFrame({ 0, 0, width, kBarHeight });
    if (header_)
        header_->setFrame({ 0, 0, width, header_->frame().height });
    layoutOverlayView();
    reload();
}

// The page strip sits in the header as a second bar only when withPager is true, and the header is
// one or two bars high to match. The superview checks keep repeated calls from adding the strip
// twice or removing it when absent.
void SubscriptionViewController::layoutHeader(bool withPager)
{
    const double width = screenWidth();
    if (withPager) {
        if (pageTabStrip_->superview() != header_)
            header_->addSubview(pageTabStrip_);
        header_->setFrame({ 0, 0, width, 2 * kBarHeight });
    } else {
        if (pageTabStrip_->superview() == header_)
            pageTabStrip_->removeFromSuperview();
        header_->setFrame({ 0, 0, width, kBarHeight });
    }
    // Set again so that the table lays the new height out.
    tableView()->setTableHeaderView(header_);
}

// ---- Loading --------------------------------------------------------------------

void SubscriptionViewController::initialLoad()
{
    auto& hub = DataManager::sharedDataManager();
    auto table = tableView();
    // Logged out, the table is hidden behind a dark background and a message label. The label is
    // made once and reused on later calls.
    if (!hub.loggedIn()) {
        table->setHidden(true);
        view()->setBackgroundColor(kit::Color::darkGray());
        if (!loggedOutLabel_) {
            const bool tablet = kit::Device::current().isTablet();
            loggedOutLabel_ = std::make_shared<kit::Label>(kit::Rect { 10, 10, screenWidth() - 20, 40 });
            loggedOutLabel_->setTag(kLoggedOutLabelTag);
            loggedOutLabel_->setText(kit::localized("You must be logged in to view your subscriptions."));
            loggedOutLabel_->setFont(kit::Font::boldSystem(tablet ? 20 : 14));
            loggedOutLabel_->setTextColor(kit::Color::whiteColor());
            loggedOutLabel_->setBackgroundColor(kit::Color::clear());
            loggedOutLabel_->setTextAlignment(kit::TextAlignment::Center);
            loggedOutLabel_->setAdjustsFontSizeToFitWidth(true);
            loggedOutLabel_->setShadowColor(kit::Color::black().withAlpha(0.35));
            loggedOutLabel_->setShadowOffset({ 2, 2 });
            view()->addSubview(loggedOutLabel_);
        }
        loggedOutLabel_->setHidden(false);
        // Pending requests are cancelled; loading, empty and error views, bar buttons and the data
        // source are cleared, so nothing of an earlier login stays on screen.
        replies_.cancelAll();
        showLoading(false);
        setEmptyView(nullptr);
        setErrorView(nullptr);
        navigationItem().setLeftBarButtonItem(nullptr);
        navigationItem().setRightBarButtonItem(nullptr);
        setDataSource(nullptr);
        reload();
        return;
    }

    if (loggedOutLabel_)
        loggedOutLabel_->setHidden(true);
    table->setHidden(false);
    // All three page numbers go back to 1 on each full load: the shown one and each tab's saved
    // one.
    currentPage_ = 1;
    forumsCurrentPage_ = 1;
    subCurrentPage_ = 1;

    auto me = self();
    // cqIsBranded decides the buttons: a plain refresh on the right, or an action menu on the
    // right and an Exit button on the left.
    if (cqIsBranded) {
        threadSubRightButton_ = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
        threadSubRightButton_->setTarget(me, &SubscriptionViewController::reloadPressed);
    } else {
        threadSubRightButton_ = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
        threadSubRightButton_->setTarget(me, &SubscriptionViewController::multiButtonPressed);
        auto exit = kit::BarButtonItem::withTitle(kit::localized("Exit"), kit::BarButtonItem::Style::Bordered);
        exit->setTarget(me, &SubscriptionViewController::exitPressed);
        navigationItem().setLeftBarButtonItem(exit);
    }
    // The forums tab uses the standard edit button for reordering and deleting favourites;
    // showRightButton picks between the two by pageMode_.
    forumSubRightButton_ = editButtonItem();
    showRightButton();
    // The page strip is made once and placed under the list tabs; layoutHeader decides whether the
    // header shows it.
    if (!pageTabStrip_) {
        pageTabStrip_ = PageTabStrip::initWithViewController(me);
        pageTabStrip_->setFrame({ 0, kBarHeight, screenWidth(), PageTabStrip::kHeight });
        pageTabStrip_->setPageDelegate(std::weak_ptr<PageTabStripDelegate>(me));
    }
    // The list that is shown loads again: asking for the threads while the
    // favourites are shown would leave rows of another page under the
    // reset page number, and a move would then write them into the wrong
    // place of the favourite list.
    reloadPressed();
}

void SubscriptionViewController::showRightButton()
{
    // Mode 1 is the favourite forums tab.
    navigationItem().setRightBarButtonItem(pageMode_ == 1 ? forumSubRightButton_ : threadSubRightButton_);
}

void SubscriptionViewController::refreshSubs()
{
    // The badge clears at once; the list reloads only on the next appearance.
    tabBarItem()->setBadgeValue(std::nullopt);
    reloadOnAppear_ = true;
}

bool SubscriptionViewController::isLoadingList() const
{
    // True while a request for the list under kListName is pending.
    return replies_.isLoading(kListName);
}

// Returns the favourite ids of a 1-based page. With 20 per page and 25 favourites, page 2 gives
// entries 20 to 24 and page 3 gives none; a page below 1 counts as page 1.
std::vector<std::string> SubscriptionViewController::favoritesOfPage(int page) const
{
    const auto favorites = DataManager::sharedDataManager().getCurrentForumFavorites(true);
    const std::size_t first = static_cast<std::size_t>(std::max(0, page - 1)) * static_cast<std::size_t>(perFetch());
    if (first >= favorites.size())
        return {};
    const std::size_t count = std::min(static_cast<std::size_t>(perFetch()), favorites.size() - first);
    return { favorites.begin() + static_cast<std::ptrdiff_t>(first), favorites.begin() + static_cast<std::ptrdiff_t>(first + count) };
}

void SubscriptionViewController::reloadPressed()
{
    auto& hub = DataManager::sharedDataManager();
    // Nothing is sent while logged out or without a request URL.
    if (!hub.loggedIn())
        return;
    // A pending reload on appearance is satisfied by this load.
    reloadOnAppear_ = false;
    auto base = hub.forumRequestURL();
    if (!base)
        return;
    const std::string url = *base + "/colloquo/request.php";
    if (pageMode_ == 0) {
        showLoading(true);
        // Threads are paged by the plug-in. Favourites are paged here instead, and only the page's
        // records are asked for.
        replies_.sendList(kListName, url, kThreadsMode,
            { { "cmd", "get_subscriptions" }, { "page", currentPage_ }, { "perpage", perFetch() },
                { "previewtype", hub.pPreviewType() } });
        return;
    }
    // Favourites removed elsewhere may leave the page past the end: the
    // last page that is left shows, with its strip.
    const int pages = pageCount(static_cast<int>(hub.getCurrentForumFavorites(true).size()), perFetch());
    currentPage_ = std::min(currentPage_, pages);
    requestedForumIDs_ = favoritesOfPage(currentPage_);
    // After the clamp above, this is the case of no favourites at all, since any page up to the
    // count holds at least one.
    if (requestedForumIDs_.empty()) {
        // No favourites on this page: nothing to ask the plug-in for, and
        // no list on its way stands for the rows any more.
        replies_.cancelList(kListName);
        showLoading(false);
        forumData_ = kit::Value::array();
        totalForums_ = static_cast<int>(hub.getCurrentForumFavorites(true).size());
        layoutHeader(totalForums_ > perFetch());
        updateTableWithData();
        return;
    }
    showLoading(true);
    // The ids go as one comma list in stored order; the order of the reply is not relied on.
    replies_.sendList(kListName, url, kForumsMode, { { "cmd", "get_forum_data" }, { "forumids", join(requestedForumIDs_, ",") } });
}

void SubscriptionViewController::requestSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    const auto& data = reply["data"];
    const int mode = request.mode();
    // A successful unsubscribe reloads the list, so the row goes with the plug-in's next answer.
    if (mode == kUnsubscribeMode) {
        reloadPressed();
        return;
    }
    // Only the newest request for the list is answered (the reply handler
    // drops the others), so the reply is of the list and page shown.
    if (mode == kThreadsMode) {
        // A missing or non-array threads value counts as no threads.
        subData_ = data["threads"].isArray() ? data["threads"] : kit::Value::array();
        totalSubs_ = data["total_threads"].intValue();
        // Subscriptions ended elsewhere may leave the page past the end:
        // the last page that is left loads instead of an empty list.
        if (subData_.size() == 0 && currentPage_ > pageCount(totalSubs_, perFetch())) {
            currentPage_ = pageCount(totalSubs_, perFetch());
            reloadPressed();
            return;
        }
    } else if (mode == kForumsMode) {
        forumData_ = data["forums"].isArray() ? data["forums"] : kit::Value::array();
        // The forum total is the stored favourite count, not anything in the reply.
        totalForums_ = static_cast<int>(DataManager::sharedDataManager().getCurrentForumFavorites(true).size());
    } else {
        // Replies of any other mode are ignored.
        return;
    }

    const int total = pageMode_ == 0 ? totalSubs_ : totalForums_;
    // The pager strip is built only when the shown list spans more than one page.
    if (total > perFetch())
        pageTabStrip_->buildPager(total, perFetch(), currentPage_);
    layoutHeader(total > perFetch());
    tableView()->scrollToTop(false);
    updateTableWithData();
}

// ---- Rows -----------------------------------------------------------------------

void SubscriptionViewController::updateTableWithData()
{
    auto& hub = DataManager::sharedDataManager();
    std::vector<kit::TableSectionedDataSource::Section> sections;
    std::vector<std::string> titles;
    auto me = self();

    if (pageMode_ == 0) {
        // A section starts where the forum title differs from the previous
        // record's; the first record compares with the empty text.
        std::string previous;
        // Only adjacent records group: records of forums A, A, B, A make three sections, A, B and
        // A.
        for (const auto& record : subData_.items()) {
            const std::string forum = record["forum_title"].stringValue();
            if (sections.empty() || forum != previous) {
                sections.emplace_back();
                titles.push_back(forum);
            }
            previous = forum;
            // A record without a usable thread id gets no URL and thread id -1, which deleteSub
            // refuses.
            const auto threadID = ReplyValues::integerID(record["thread_id"]);
            const int newPosts = record["new_posts"].intValue();
            const std::string title = record["thread_title"].stringValue();
            std::string url;
            // The thread title is escaped as a query component, and the new-post count goes along
            // as decsub.
            if (threadID)
                url = kit::format("lk://threadTableView/%d?title=%@&decsub=%d",
                    { kit::arg(*threadID), kit::arg(kit::escapeQueryComponent(title)), kit::arg(newPosts) });
            // A nil field becomes nullopt; any other value becomes its string form.
            auto text = [&record](const char* key) -> std::optional<std::string> {
                const auto& value = record[key];
                return value.isNil() ? std::nullopt : std::optional<std::string>(value.stringValue());
            };
            auto item = ThreadSummaryTableItem::itemWithText(text("thread_title"), text("thread_preview"),
                text("post_username"), text("post_lastposttime"), newPosts, false, std::move(url));
            item->setThreadAvatar(text("avatarurl"));
            item->setThreadID(threadID.value_or(-1));
            item->setHasAttachments(record["attach"].boolValue());
            item->setHasPoll(record["poll"].boolValue());
            // The post count is set only when the record has total_posts.
            if (record.has("total_posts"))
                item->setThreadPosts(DataManager::parsePosts(record["total_posts"].intValue()));
            sections.back().push_back(std::move(item));
        }
        // No records: one empty untitled section backs the table, and the empty view is shown.
        if (sections.empty()) {
            setDataSource(std::make_shared<SubscriptionTableDataSource>(me, std::vector<kit::TableSectionedDataSource::Section> { {} },
                std::vector<std::string> { "" }));
            showEmpty(true);
            return;
        }

        const int pages = pageCount(totalSubs_, perFetch());
        auto pager = std::make_shared<ButtonTableItem>();
        // Page 1 gets only Next, and only if there are more pages; later pages get Previous, plus
        // Next unless on the last page. With 3 pages: page 1 has Next, page 2 both, page 3
        // Previous.
        if (currentPage_ < 2) {
            if (pages > 1)
                pager->setRightButtonText(&SubscriptionViewController::loadNextPage, me, kit::localized("Next Page"));
        } else {
            pager->setLeftButtonText(&SubscriptionViewController::loadPreviousPage, me, kit::localized("Previous Page"));
            if (currentPage_ != pages)
                pager->setRightButtonText(&SubscriptionViewController::loadNextPage, me, kit::localized("Next Page"));
        }
        // The caption gives the page and the total; a total below 2 picks the singular
        // localisation keys.
        pager->setCaption(kit::format("%@ %d %@ %0.0f.\n%@ %@ %d %@ %@.",
            { kit::arg(kit::localized("You are on page")), kit::arg(currentPage_), kit::arg(kit::localized("of")),
                kit::arg(static_cast<double>(pages)), kit::arg(kit::localized("There")),
                kit::arg(kit::localized(totalSubs_ < 2 ? "__CQ_IS" : "__CQ_ARE")), kit::arg(totalSubs_),
                kit::arg(kit::localized(totalSubs_ < 2 ? "__CQ_SUBSCRIPTION" : "__CQ_SUBSCRIPTIONS")),
                kit::arg(kit::localized("in this folder")) }));
        // The pager row goes at the end of the last section.
        sections.back().push_back(std::move(pager));
        setDataSource(std::make_shared<SubscriptionTableDataSource>(me, std::move(sections), std::move(titles)));
        return;
    }

    // The favourites in their stored order, each with the plug-in's record
    // of that id: a reply in another order, with fewer or with other forums
    // never puts one favourite in another's place.
    kit::TableSectionedDataSource::Section rows;
    shownForumIDs_.clear();
    // An id with no matching record is skipped and left out of shownForumIDs_, so shownForumIDs_
    // can be shorter than requestedForumIDs_.
    for (const auto& id : requestedForumIDs_) {
        const kit::Value* found = nullptr;
        // The record's id is compared as decimal text with the stored id.
        for (const auto& record : forumData_.items())
            if (auto recordID = ReplyValues::integerID(record["id"]); recordID && std::to_string(*recordID) == id) {
                found = &record;
                break;
            }
        if (!found)
            continue;
        const auto& record = *found;
        const std::string name = record["name"].stringValue();
        const auto& icon = record["icon"];
        std::string image;
        // An icon name becomes an address under the forum's icons folder. Without one, a nil or
        // true new flag picks the forum icon and false picks the no-new icon.
        if (!icon.isNil() && !icon.stringValue().empty())
            image = kit::format("%@/colloquo/icons/%@", { kit::arg(hub.forumRequestURL().value_or("")),
                                                            kit::arg(kit::escapeQueryComponent(icon.stringValue())) });
        else
            image = record["new"].isNil() || record["new"].boolValue() ? "bundle://forum-icon.png" : "bundle://forum-icon-no.png";
        std::string url;
        const auto& link = record["link"];
        if (link.isString() && ReplyValues::hasText(link.string())) {
            // Only a web address opens; anything else leaves the row inert.
            if (ReplyValues::isWebAddress(link.string()))
                url = link.string();
            // A link row without its own icon shows the link image instead of a forum icon.
            if (icon.isNil() || icon.stringValue().empty())
                image = "bundle://link.png";
        } else {
            // A plain forum row opens the forum screen with its id and escaped name.
            url = kit::format("lk://forumTableView/%@?title=%@", { kit::arg(id), kit::arg(kit::escapeQueryComponent(name)) });
        }
        auto item = ForumTableItem::itemWithCaption(name, std::move(image), std::move(url));
        item->setForumID(std::stoi(id));
        rows.push_back(std::move(item));
        shownForumIDs_.push_back(id);
    }
    // The forum list is one untitled section. The edit blocks are added again when data arrives
    // during editing.
    const bool empty = rows.empty();
    setDataSource(std::make_shared<SubscriptionTableDataSource>(me, std::vector<kit::TableSectionedDataSource::Section> { std::move(rows) },
        std::vector<std::string> { "" }));
    showEmpty(empty);
    if (isEditing() && !empty)
        addEditBlocks(true);
}

// Removes every long-text row first, so repeated calls never stack blocks. With add, a top block
// goes in unless on page 1, and a bottom block unless on the last page. These blocks are the first
// and last rows, which moveForum reads as moves to the previous and next page.
void SubscriptionViewController::addEditBlocks(bool add)
{
    auto source = std::dynamic_pointer_cast<SubscriptionTableDataSource>(dataSource());
    if (pageMode_ != 1 || !source || source->items().empty())
        return;
    auto& rows = source->items().front();
    std::erase_if(rows, [](const auto& row) { return std::dynamic_pointer_cast<CQTableLongTextItem>(row) != nullptr; });
    if (add) {
        const int pages = pageCount(totalForums_, perFetch());
        auto block = [](const char* text) {
            auto item = CQTableLongTextItem::itemWithCaption(kit::localized(text));
            item->setCaptionColor(kit::Color::gray());
            return item;
        };
        if (currentPage_ != 1)
            rows.insert(rows.begin(), block("Drag favorite above to move to previous page"));
        if (currentPage_ != pages)
            rows.push_back(block("Drag favorite below to move to next page"));
    }
    reload();
}

void SubscriptionViewController::setEditing(bool editing, bool animated)
{
    // The blocks change before the base enters or leaves editing.
    addEditBlocks(editing);
    kit::TableViewController::setEditing(editing, animated);
}

// ---- Paging and switching ------------------------------------------------------

void SubscriptionViewController::pageChanged(PageTabStrip&, int page)
{
    showLoading(true);
    // The strip's page is taken as given; for the forums tab, reloadPressed clamps it.
    currentPage_ = page;
    reloadPressed();
}

void SubscriptionViewController::loadPreviousPage()
{
    // These steps serve the threads list's pager row: bounded by 1 below and by the thread page
    // count above.
    if (currentPage_ > 1)
        --currentPage_;
    reloadPressed();
}

void SubscriptionViewController::loadNextPage()
{
    if (currentPage_ < pageCount(totalSubs_, perFetch()))
        ++currentPage_;
    reloadPressed();
}

void SubscriptionViewController::tabBar(kit::TabStrip& strip, int tabSelected)
{
    if (isEditing()) {
        // Switching lists while favourites are being moved is refused.
        strip.setSelectedTabIndex(pageMode_);
        return;
    }
    if (tabSelected == pageMode_)
        return;
    // The leaving tab's page is saved and the arriving tab's restored, so each tab comes back to
    // its own page.
    if (pageMode_ == 0)
        subCurrentPage_ = currentPage_;
    else
        forumsCurrentPage_ = currentPage_;
    pageMode_ = tabSelected;
    currentPage_ = pageMode_ == 0 ? subCurrentPage_ : forumsCurrentPage_;
    showRightButton();
    reloadPressed();
}

// ---- Deleting and moving ---------------------------------------------------------

void SubscriptionViewController::deleteSub(int threadID)
{
    // Rows without a thread id carry -1 and stop here.
    if (threadID < 0)
        return;
    auto base = DataManager::sharedDataManager().forumRequestURL();
    if (!base)
        return;
    // The row stays until the list without it comes, and a second swipe of
    // it meanwhile is refused: the thread screen's subscription commands
    // are the same command for the thread.
    if (!replies_.sendCommand({ "subscription", std::to_string(threadID), kListName }, *base + "/colloquo/request.php",
            kUnsubscribeMode, { { "cmd", "unsubscribe_thread" }, { "threadid", threadID } }))
        return;
    // The page's only row gone: the page before comes instead.
    if (subData_.size() == 1 && currentPage_ > 1)
        --currentPage_;
    // Loading shows until the reload that the success handler starts.
    showLoading(true);
}

void SubscriptionViewController::deleteForum(int forumID)
{
    if (forumID < 0)
        return;
    // Deleting the only shown favourite on a later page steps back one page first.
    if (shownForumIDs_.size() == 1 && currentPage_ > 1)
        --currentPage_;
    DataManager::sharedDataManager().setFavoriteForum(forumID, false, "");
    reloadPressed();
}

void SubscriptionViewController::storeFavorites(std::vector<std::string> ordered)
{
    auto& hub = DataManager::sharedDataManager();
    // Nothing is written when the cached forum info is not an object.
    auto record = hub.getCurrentForumInfo();
    if (!record.isObject())
        return;
    // Entries that are not favourite forums ("-1", the forum itself) go to
    // the end, in their order.
    for (const auto& entry : hub.getCurrentForumFavorites(false))
        if (std::find(ordered.begin(), ordered.end(), entry) == ordered.end())
            ordered.push_back(entry);
    // Example: ordered {"5","3"} with stored unfiltered entries "3,-1,5" writes "5,3,-1".
    record.set("favs", join(ordered, ","));
    hub.cacheForumInfo(record);
}

void SubscriptionViewController::moveForum(kit::TableView& table, const kit::IndexPath& from, const kit::IndexPath& to)
{
    auto source = std::dynamic_pointer_cast<SubscriptionTableDataSource>(dataSource());
    if (pageMode_ != 1 || !source || source->items().empty())
        return;
    auto& rows = source->items().front();
    // An index outside the rows, or a moved row that is not a forum, ends the move without writing
    // anything.
    if (from.row < 0 || from.row >= static_cast<int>(rows.size()) || to.row < 0 || to.row >= static_cast<int>(rows.size()))
        return;
    auto moved = std::dynamic_pointer_cast<ForumTableItem>(rows[static_cast<std::size_t>(from.row)]);
    if (!moved)
        return;

    const int perPage = perFetch();
    const int pages = pageCount(totalForums_, perPage);
    auto favorites = DataManager::sharedDataManager().getCurrentForumFavorites(true);
    // The index of the page's first favourite in the full list.
    const std::size_t pageStart = static_cast<std::size_t>(currentPage_ - 1) * static_cast<std::size_t>(perPage);
    // The rows must still stand for the stored page: otherwise the list
    // changed under them, and it loads again instead of being written.
    if (favoritesOfPage(currentPage_) != requestedForumIDs_) {
        reloadPressed();
        return;
    }
    const std::string id = std::to_string(moved->forumID());
    // The moved id is searched for from the page's start onward.
    auto at = std::find(favorites.begin() + static_cast<std::ptrdiff_t>(std::min(pageStart, favorites.size())), favorites.end(), id);
    if (at == favorites.end()) {
        reloadPressed();
        return;
    }

    // On any page before the last, the last row is the bottom edit block, so dropping there means
    // the next page.
    const bool lastRow = to.row == static_cast<int>(rows.size()) - 1;
    if (currentPage_ != pages && lastRow) {
        // Onto the next page: first there, and the next page's first comes up.
        favorites.erase(at);
        // Example: 20 per page, page 1, moving index 4. After the erase the list is one shorter,
        // so inserting at 20 puts the forum first on page 2; the old index-20 entry has moved up
        // to 19, the last of page 1.
        const std::size_t place = std::min(static_cast<std::size_t>(currentPage_) * static_cast<std::size_t>(perPage), favorites.size());
        favorites.insert(favorites.begin() + static_cast<std::ptrdiff_t>(place), id);
        storeFavorites(std::move(favorites));
        reloadPressed();
        return;
    }
    if (currentPage_ != 1 && to.row == 0) {
        // Onto the previous page: last there, and its last comes down.
        favorites.erase(at);
        // Example: page 2, pageStart 20. The forum is erased from index 20 or later and inserted
        // at 19, last on page 1; the old index-19 entry shifts to 20, first on page 2.
        favorites.insert(favorites.begin() + static_cast<std::ptrdiff_t>(pageStart - 1), id);
        storeFavorites(std::move(favorites));
        reloadPressed();
        return;
    }

    // Within the page: the rows in their new order, then the favourites of
    // the page that the plug-in gave no row.
    auto item = rows[static_cast<std::size_t>(from.row)];
    // rows is reordered in place to match the move, and no reload follows.
    rows.erase(rows.begin() + from.row);
    rows.insert(rows.begin() + to.row, std::move(item));
    std::vector<std::string> page;
    for (const auto& row : rows)
        if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(row))
            page.push_back(std::to_string(forum->forumID()));
    for (const auto& requested : requestedForumIDs_)
        if (std::find(page.begin(), page.end(), requested) == page.end())
            page.push_back(requested);
    // page holds exactly the ids of requestedForumIDs_, reordered, and the check above matched
    // those ids with the stored page. So the copy overwrites only this page's entries.
    std::copy(page.begin(), page.end(), favorites.begin() + static_cast<std::ptrdiff_t>(pageStart));
    shownForumIDs_.clear();
    for (const auto& row : rows)
        if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(row))
            shownForumIDs_.push_back(std::to_string(forum->forumID()));
    // Both id lists take the new order, so a later move passes the stored-page check.
    requestedForumIDs_ = page;
    storeFavorites(std::move(favorites));
    (void)table;
}

// ---- Menu and leaving --------------------------------------------------------------

void SubscriptionViewController::multiButtonPressed()
{
    // Home is offered only when not branded; the choices are matched back later by their localised
    // titles.
    std::vector<std::string> buttons { kit::localized("Refresh Page") };
    if (!cqIsBranded)
        buttons.push_back(kit::localized("Home"));
    menu_ = kit::ActionSheet::make("", std::weak_ptr<kit::ActionSheetDelegate>(self()), kit::localized("Cancel"), std::nullopt,
        std::move(buttons));
    menu_->setStyle(kit::ActionSheet::Style::Default);
    // On a tablet, the sheet hangs from the right bar button, which stays disabled until the sheet
    // ends. Otherwise it covers the tab bar controller's view, or this view when there is none.
    if (kit::Device::current().isTablet()) {
        if (const auto& right = navigationItem().rightBarButtonItem()) {
            right->setEnabled(false);
            menu_->showFromBarButtonItem(right, true);
            return;
        }
    }
    auto shell = tabBarController();
    menu_->showInView(shell ? shell->view() : view());
}

void SubscriptionViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    // Only the sheet last made here is handled.
    if (&sheet != menu_.get())
        return;
    if (const auto& right = navigationItem().rightBarButtonItem())
        right->setEnabled(true);
    // A negative index picks nothing; the bar button is re-enabled either way.
    if (buttonIndex < 0)
        return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == kit::localized("Refresh Page"))
        reloadPressed();
    else if (title == kit::localized("Home"))
        exitPressed();
}

void SubscriptionViewController::actionSheetCancel(kit::ActionSheet& sheet)
{
    if (&sheet == menu_.get())
        if (const auto& right = navigationItem().rightBarButtonItem())
            right->setEnabled(true);
}

void SubscriptionViewController::exitPressed()
{
    // Reached from the Exit button and from the menu's Home choice.
    ForumOpener::backForumOpener();
}

}
