/*
 * Lists private messages by folder and page, with a folder tab strip, a page strip,
 * swipe-to-delete and a composer for new messages. initWithNavigatorURL builds the screen, and
 * start subscribes it to "refreshPMs", "reloadPMs" and "deletePM". Loading is a chain: loadView
 * calls initialLoad, which asks for the folders. foldersReceived builds the tabs and calls
 * loadList, and listReceived builds the header and the rows. Every request goes through replies_,
 * whose success callback routes each reply by mode. folderID_, currentPage_, totalPMs_ and list_
 * are the state shared by the paging, tab and delete handlers. A sign-out, a failed access check
 * or a messages-unavailable reply leads to showNotice, which hides the table.
 */
#include "messaging/PMTableViewController.h"

#include "core/ReplyValues.h"
#include "core/ButtonTableItem.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/Application.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableView.h"
#include "messaging/PMTabItem.h"
#include "messaging/PMTableDataSource.h"
#include "messaging/PMTableDelegate.h"
#include "rows/ThreadSummaryTableItem.h"

#include <algorithm>

namespace cq {

namespace {

// Every list built gets a number of its own (see PMTableDataSource).
std::uint64_t nextListNumber()
{
    // The first list gets 1, so this never returns 0. deletePM can therefore treat a list_ of 0 as
    // no list.
    static std::uint64_t last = 0;
    return ++last;
}

std::optional<std::string> textOf(const kit::Value& record, const char* key)
{
    const auto& value = record[key];
    // A nil field is passed on as nullopt rather than as a string.
    return value.isNil() ? std::nullopt : std::optional<std::string>(value.stringValue());
}

}

std::shared_ptr<PMTableViewController> PMTableViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    // start must run after make_shared, because it uses self().
    auto screen = std::make_shared<PMTableViewController>();
    screen->start();
    return screen;
}

PMTableViewController::PMTableViewController()
    : perPage_(std::max(1, DataManager::sharedDataManager().pPostsPerPage()))
    , replies_(handling())
{
    setTitle(kit::localized("Messages"));
    tabBarItem()->setTitle(kit::localized("Messages"));
    tabBarItem()->setImage("tabEnvelope.png");
    navigationItem().setTitle(kit::localized("Private Messages"));
    setVariableHeightRows(true);
    setShowTableShadows(true);
}

// What needs the screen's own shared pointer.
void PMTableViewController::start()
{
    std::weak_ptr<PMTableViewController> weak = self();
    auto& center = kit::NotificationCenter::defaultCenter();
    // Each observer holds a weak pointer, so a notification that arrives after the screen is gone
    // does nothing.
    refreshObserver_ = center.addObserver("refreshPMs", [weak](const kit::Notification&) {
        if (auto screen = weak.lock())
            screen->refreshPMs();
    });
    reloadObserver_ = center.addObserver("reloadPMs", [weak](const kit::Notification&) {
        if (auto screen = weak.lock())
            screen->reloadPressed();
    });
    deleteObserver_ = center.addObserver("deletePM", [weak](const kit::Notification& notification) {
        if (auto screen = weak.lock())
            screen->deletePM(notification);
    });
}

std::shared_ptr<PMTableViewController> PMTableViewController::self()
{
    return std::static_pointer_cast<PMTableViewController>(selfController());
}

ReplyHandler::Handling PMTableViewController::handling()
{
    // The handler is a member: these calls never outlive the screen.
    ReplyHandler::Handling h;
    // A command that may have been done, or that ended after the screen
    // that sent it went, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.postsCounts = true;
    h.hideLoading = [this] { showLoading(false); };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { succeeded(request, reply); };
    h.messagesUnavailable = [this](CQFormDataRequest& request, const kit::Value& reply) { messagesUnavailable(request, reply); };
    // Send comes back after every failure of the send itself, never after
    // a failure of another request.
    handOver_.install(h, kSendMode);
    return h;
}

int PMTableViewController::sentFolder()
{
    // When isMYBB holds, Sent Items has id 2, as foldersReceived adds it. Otherwise the id is -1,
    // which the Sent Items tab gets in the isVB branch.
    return DataManager::sharedDataManager().isMYBB() ? 2 : -1;
}

int PMTableViewController::pageCount(int total, int perPage)
{
    perPage = std::max(1, perPage);
    // Rounds up: 45 messages at 20 per page give (45 + 19) / 20 = 3 pages. A total of 0 or less
    // gives 0 pages.
    return (std::max(0, total) + perPage - 1) / perPage;
}

double PMTableViewController::screenWidth() const
{
    return kit::Device::current().screenSize().width;
}

bool PMTableViewController::isLoadingList() const
{
    // The list also counts as loading while a delete is running, because a successful delete
    // reloads the list.
    return replies_.isLoading(kListName) || replies_.isRunning(kDeleteMode);
}

// ---- View ----------------------------------------------------------------------

std::shared_ptr<kit::TableViewDelegate> PMTableViewController::createDelegate()
{
    return std::make_shared<PMTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void PMTableViewController::loadView()
{
    kit::TableViewController::loadView();
    // initialLoad uses tableView(), so it runs after the base loadView has made the view.
    initialLoad();
}

void PMTableViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    auto footer = std::make_shared<kit::View>(kit::Rect { 0, 0, 0, 0 });
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
}

void PMTableViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // A message read meanwhile shows without its unread mark.
    reload();
    // reloadOnAppear_ is set only by refreshPMs. Appearing fetches anything only after that flag
    // is set and a list has loaded.
    if (!reloadOnAppear_ || !hasLoaded_)
        return;
    reloadOnAppear_ = false;
    auto& hub = DataManager::sharedDataManager();
    // A changed badge reloads the folder and page shown; a sign-in or
    // sign-out starts again from the folders.
    if (signInChanged_ || !folderBar_ || !hub.loggedIn() || !PMEnabled_) {
        signInChanged_ = false;
        initialLoad();
        return;
    }
    reloadPressed();
}

void PMTableViewController::viewDidAppear(bool animated)
{
    kit::TableViewController::viewDidAppear(animated);
    // Lays out the bars for the current width once the view is on screen.
    updateRotate();
}

void PMTableViewController::showLoading(bool show)
{
    if (!isViewLoaded())
        return;
    // Before the view exists there is nothing to cover.
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::WhiteBezel, kit::localized("Loading..."))
                        : nullptr);
}

kit::Rect PMTableViewController::rectForOverlayView()
{
    // The folder tabs and the page strip stay visible above the overlay.
    return rectBelowTableHeader();
}

bool PMTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void PMTableViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    // updateRotate resizes the bars, and reload redraws the rows for the new width.
    updateRotate();
    reload();
}

void PMTableViewController::updateRotate()
{
    // Frames follow the screen width, so every existing bar is resized and any that do not exist
    // are skipped.
    if (!isViewLoaded())
        return;
    const double width = screenWidth();
    if (pageTabStrip_) {
        pageTabStrip_->pagerRotated();
        // The page strip sits under the folder bar, at y = kBarHeight.
        pageTabStrip_->setFrame({ 0, kBarHeight, width, PageTabStrip::kHeight });
    }
    if (folderBar_)
        folderBar_->setFrame({ 0, 0, width, kBarHeight });
    if (noticeLabel_)
        noticeLabel_->setFrame({ 10, 10, width - 20, 40 });
    if (header_)
        header_->setFrame({ 0, 0, width, header_->frame().height });
    layoutOverlayView();
}

// ---- Loading -------------------------------------------------------------------

void PMTableViewController::initialLoad()
{
    // Starts over at page 1 of folder 0. The old folder bar's delegate is cleared before the bar
    // is dropped, so it no longer calls tabBar. buildHeader makes a new bar from the folders that
    // arrive.
    currentPage_ = 1;
    folderID_ = 0;
    folders_.clear();
    if (folderBar_) {
        folderBar_->setDelegate({});
        folderBar_.reset();
    }
    auto& hub = DataManager::sharedDataManager();
    // When signed out, or without access to messages, only the notice shows and nothing is
    // requested.
    if (!hub.loggedIn() || !PMEnabled_) {
        showNotice();
        return;
    }

    if (noticeLabel_)
        noticeLabel_->setHidden(true);
    tableView()->setHidden(false);
    auto me = self();
    auto action = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
    action->setTarget(me, &PMTableViewController::multiButtonPressed);
    navigationItem().setRightBarButtonItem(action);
    // The Exit button is added only when cqIsBranded is false, just like the Home menu entry.
    if (!cqIsBranded) {
        auto exit = kit::BarButtonItem::withTitle(kit::localized("Exit"), kit::BarButtonItem::Style::Bordered);
        exit->setTarget(me, &PMTableViewController::exitPressed);
        navigationItem().setLeftBarButtonItem(exit);
    }
    makePageStrip();
    showLoading(true);
    // Folder and page requests share kListName, so only the newest of them is answered.
    replies_.sendList(kListName, CQFormDataRequest::forumRequestURL(), kFoldersMode, { { "cmd", "get_pm_folders" } });
}

void PMTableViewController::makePageStrip()
{
    // Only one strip exists at a time. showNotice resets it, and buildHeader calls this again when
    // a pager is needed.
    if (pageTabStrip_)
        return;
    auto me = self();
    pageTabStrip_ = PageTabStrip::initWithViewController(me);
    pageTabStrip_->setFrame({ 0, kBarHeight, screenWidth(), PageTabStrip::kHeight });
    pageTabStrip_->setPageDelegate(std::weak_ptr<PageTabStripDelegate>(me));
}

void PMTableViewController::showNotice()
{
    // Nothing of a list belongs under the notice; a message being sent
    // still gets its answer.
    replies_.cancelList(kListName);
    replies_.cancel(kDeleteMode);

    const bool tablet = kit::Device::current().isTablet();
    auto table = tableView();
    table->setHidden(true);
    view()->setBackgroundColor(kit::Color::darkGray());
    if (!noticeLabel_) {
        // The label is made once and reused, and updateRotate keeps its frame matched to the
        // width.
        noticeLabel_ = std::make_shared<kit::Label>(kit::Rect { 10, 10, screenWidth() - 20, 40 });
        noticeLabel_->setTag(kNoticeLabelTag);
        noticeLabel_->setFont(kit::Font::boldSystem(tablet ? 20 : 14));
        noticeLabel_->setTextColor(kit::Color::whiteColor());
        noticeLabel_->setBackgroundColor(kit::Color::clear());
        noticeLabel_->setTextAlignment(kit::TextAlignment::Center);
        noticeLabel_->setAdjustsFontSizeToFitWidth(true);
        noticeLabel_->setShadowColor(kit::Color::black().withAlpha(0.35));
        noticeLabel_->setShadowOffset({ 2, 2 });
        view()->addSubview(noticeLabel_);
    }
    // The text depends on the sign-in state: signed in without access, or signed out.
    noticeLabel_->setText(kit::localized(DataManager::sharedDataManager().loggedIn()
            ? "You do not have access to private messaging."
            : "You must be logged in to use private messages."));
    noticeLabel_->setHidden(false);

    showLoading(false);
    pageTabStrip_.reset();
    header_.reset();
    table->setTableHeaderView(nullptr);
    navigationItem().setLeftBarButtonItem(nullptr);
    navigationItem().setRightBarButtonItem(nullptr);
    // The list state is cleared, so a later return to the list starts empty.
    pmData_ = kit::Value::array();
    totalPMs_ = 0;
    setEmptyView(nullptr);
    setDataSource(nullptr);
    reload();
}

void PMTableViewController::reloadPressed()
{
    auto& hub = DataManager::sharedDataManager();
    // No request is sent before the view exists, while signed out, or after messaging was found
    // unavailable.
    if (!hub.loggedIn() || !PMEnabled_ || !isViewLoaded())
        return;
    // A manual reload uses up a pending reload-on-appear.
    reloadOnAppear_ = false;
    // The folders never came: ask for them again.
    if (!folderBar_) {
        initialLoad();
        return;
    }
    // When the folders are already present, only the current folder and page are asked for again.
    loadList();
}

void PMTableViewController::loadList()
{
    showLoading(true);
    // Each request carries the current state; for example, with 20 per page right after the
    // folders arrive it sends perpage=20, folderid=0, page=1.
    replies_.sendList(kListName, CQFormDataRequest::forumRequestURL(), kListMode,
        { { "cmd", "get_pms" }, { "perpage", std::to_string(perPage_) }, { "folderid", std::to_string(folderID_) },
            { "page", std::to_string(currentPage_) } });
}

void PMTableViewController::refreshPMs()
{
    // This only sets flags. The reload happens at the next viewWillAppear, which starts from the
    // folders because signInChanged_ is set. PMEnabled_ is turned back on, so a screen that showed
    // the notice tries again.
    PMEnabled_ = true;
    signInChanged_ = true;
    reloadOnAppear_ = true;
    hasLoaded_ = true;
}

// ---- Replies -------------------------------------------------------------------

void PMTableViewController::succeeded(CQFormDataRequest& request, const kit::Value& reply)
{
    auto keep = self();
    // Each mode reads its own part of reply["data"].
    const auto& data = reply["data"];
    switch (request.mode()) {
    case kFoldersMode:
        foldersReceived(data);
        break;
    case kListMode:
        listReceived(data);
        break;
    case kSendMode:
        handOver_.succeeded();
        kit::Application::shared().announce(kit::localized("Message sent."));
        // The sent message is in Sent Items now.
        kit::NotificationCenter::defaultCenter().post("reloadPMs");
        break;
    case kDeleteMode:
        kit::Application::shared().announce(kit::localized("Message deleted."));
        // After the announcement, the list is fetched again through reloadPressed.
        reloadPressed();
        break;
    default:
        break;
    }
}

void PMTableViewController::messagesUnavailable(CQFormDataRequest& request, const kit::Value& reply)
{
    auto keep = self();
    // PMEnabled_ stays false until refreshPMs. So initialLoad below shows the notice, and
    // reloadPressed sends nothing.
    PMEnabled_ = false;
    if (request.mode() == kSendMode) {
        // The composer keeps its texts and gets Send back.
        kit::AlertView::make(kit::localized("Error"), reply["message"].stringValue(), {}, kit::localized("OK"))->show();
        handOver_.failed();
    }
    initialLoad();
}

void PMTableViewController::foldersReceived(const kit::Value& data)
{
    auto& hub = DataManager::sharedDataManager();
    // A reply that arrives after a sign-out or loss of access is dropped.
    if (!hub.loggedIn() || !PMEnabled_)
        return;
    const auto& entries = data["folders"];
    // The tabs are rebuilt from scratch on every folders reply.
    folders_.clear();
    auto add = [this](std::string title, int folder) {
        // add skips a folder id that already has a tab, so the fixed tabs below keep their titles.
        // For example, in the isVB branch Inbox takes id 0, and a reply key "0" adds nothing.
        const bool known = std::any_of(folders_.begin(), folders_.end(), [folder](const auto& tab) { return tab->folder() == folder; });
        if (!known)
            folders_.push_back(PMTabItem::initWithTitle(std::move(title), folder));
    };
    // The fixed tabs for each forum type come first: ids 1 and 2 for isMYBB, the reply's own "0"
    // entry for isPHPBB, and 0 and -1 for isVB unless whichVB() is 50.
    if (hub.isMYBB()) {
        add(kit::localized("Inbox"), 1);
        add(kit::localized("Sent Items"), 2);
    } else if (hub.isPHPBB()) {
        if (entries.has("0"))
            add(entries["0"].stringValue(), 0);
    } else if (hub.isVB() && hub.whichVB() != 50) {
        add(kit::localized("Inbox"), 0);
        add(kit::localized("Sent Items"), -1);
    }
    // A folder id must be a whole number; a folder that is already a tab
    // gets no second one.
    if (entries.isObject()) {
        for (const auto& key : entries.keys()) {
            // A key that is not a whole number is skipped; for example, key "3" adds tab 3, with
            // the entry's string as its title.
            if (auto folder = ReplyValues::integerID(kit::Value(key)))
                add(entries[key].stringValue(), *folder);
        }
    }
    // The list asked for is the current folderID_ and currentPage_, which initialLoad set to 0 and
    // 1.
    loadList();
}

void PMTableViewController::listReceived(const kit::Value& data)
{
    // Only the newest request for the list is answered (the reply handler
    // drops the others), so the reply is of the folder and page shown.
    auto& hub = DataManager::sharedDataManager();
    if (!hub.loggedIn() || !PMEnabled_)
        return;
    // A missing or non-array "pms" gives an empty list, and a negative total counts as 0.
    pmData_ = data["pms"].isArray() ? data["pms"] : kit::Value::array();
    totalPMs_ = std::max(0, data["total_pms"].intValue());
    // Past the last page (its last message deleted): the last page instead.
    const int pages = pageCount(totalPMs_, perPage_);
    if (pmData_.items().empty() && pages > 0 && currentPage_ > pages) {
        // For example, 40 messages at 20 per page, after the only message on page 3 was deleted:
        // page 3 comes back empty, pages is 2, so page 2 is asked for without drawing the empty
        // page.
        currentPage_ = pages;
        loadList();
        return;
    }
    buildHeader();
    // The list starts at its top after every folder or page change.
    tableView()->scrollToTop(false);
    // hasLoaded_ lets a later reload-on-appear run.
    hasLoaded_ = true;
    updateTableWithData();
}

// ---- Table ---------------------------------------------------------------------

void PMTableViewController::buildHeader()
{
    const double width = screenWidth();
    // The folder bar is built once per folders load and reset only by initialLoad, so a page
    // change keeps the selected tab.
    if (!folderBar_) {
        folderBar_ = std::make_shared<kit::TabStrip>(kit::Rect { 0, 0, width, kBarHeight });
        folderBar_->setItems({ folders_.begin(), folders_.end() });
        // With no folders there is no first tab to select.
        if (!folders_.empty())
            folderBar_->setSelectedTabIndex(0);
        folderBar_->setBackgroundColor(DataManager::sharedDataManager().navbarTint());
        folderBar_->setDelegate(std::weak_ptr<kit::TabStripDelegate>(self()));
    }
    // The page strip appears only when the total is more than one page, for example 21 messages at
    // 20 per page. The header is then two bar heights tall.
    const bool withPager = totalPMs_ > perPage_;
    header_ = std::make_shared<kit::View>(kit::Rect { 0, 0, width, withPager ? 2 * kBarHeight : kBarHeight });
    header_->addSubview(folderBar_);
    if (withPager) {
        // The notice dropped the strip; a list shown again needs one.
        makePageStrip();
        pageTabStrip_->buildPager(totalPMs_, perPage_, currentPage_);
        pageTabStrip_->setFrame({ 0, kBarHeight, width, PageTabStrip::kHeight });
        header_->addSubview(pageTabStrip_);
    }
    tableView()->setTableHeaderView(header_);
    // The overlay rect lies below the header, so it is laid out again whenever the header's height
    // changes.
    layoutOverlayView();
}

void PMTableViewController::updateTableWithData()
{
    // Every rebuild gets a new list number, so a deletePM posted by an older data source no longer
    // matches list_ and is ignored.
    list_ = nextListNumber();
    auto me = self();
    // An empty folder gets a data source with no sections, so its empty-state texts apply and no
    // pager row is added.
    if (pmData_.items().empty()) {
        setDataSource(std::make_shared<PMTableDataSource>(list_, std::vector<kit::TableSectionedDataSource::Section> {},
            std::vector<std::string> {}));
        return;
    }

    kit::TableSectionedDataSource::Section rows;
    // In the sent folder the row names the recipients instead of the sender.
    const bool sent = folderID_ == sentFolder();
    for (const auto& record : pmData_.items()) {
        // The id goes into the route only as a whole number; a message
        // without one shows but opens nothing and cannot be deleted.
        const auto id = ReplyValues::integerID(record["id"]);
        std::string url;
        if (id)
            url = kit::format("lk://PMs/%d?title=%@&folderid=%d",
                { kit::arg(*id), kit::arg(kit::escapeQueryComponent(record["title"].stringValue())), kit::arg(folderID_) });
        auto item = ThreadSummaryTableItem::itemWithText(textOf(record, "title"), textOf(record, "message"),
            textOf(record, sent ? "to_usernames" : "username"), textOf(record, "pm_timestamp"), record["new_pm"].intValue(), false,
            std::move(url));
        item->setThreadAvatar(textOf(record, "avatarurl"));
        // -1 marks a row without a whole id, and deletePM refuses negative ids.
        item->setThreadID(id.value_or(-1));
        item->setShowPreview(true);
        item->setIsPM(true);
        rows.push_back(std::move(item));
    }

    // The pager row always ends the list. Page 1 offers only Next, and only when there is more
    // than one page. Later pages offer Previous, plus Next while not on the last page. For
    // example, page 2 of 3 shows both buttons, and page 3 of 3 shows only Previous.
    const int pages = pageCount(totalPMs_, perPage_);
    auto pager = std::make_shared<ButtonTableItem>();
    if (currentPage_ < 2) {
        if (pages > 1)
            pager->setRightButtonText(&PMTableViewController::loadNextPage, me, kit::localized("Next Page"));
    } else {
        pager->setLeftButtonText(&PMTableViewController::loadPreviousPage, me, kit::localized("Previous Page"));
        if (currentPage_ < pages)
            pager->setRightButtonText(&PMTableViewController::loadNextPage, me, kit::localized("Next Page"));
    }
    // The caption gives the page and the page count, then a sentence with the total. It chooses
    // between two localization keys by whether the total is below 2.
    pager->setCaption(kit::format("%@ %d %@ %0.0f.\n%@ %@ %d %@ %@.",
        { kit::arg(kit::localized("You are on page")), kit::arg(currentPage_), kit::arg(kit::localized("of")),
            kit::arg(static_cast<double>(pages)), kit::arg(kit::localized("There")),
            kit::arg(kit::localized(totalPMs_ < 2 ? "__CQ_IS" : "__CQ_ARE")), kit::arg(totalPMs_),
            kit::arg(kit::localized(totalPMs_ < 2 ? "__CQ_MESSAGE" : "__CQ_MESSAGES")), kit::arg(kit::localized("in this folder")) }));
    rows.push_back(std::move(pager));
    setDataSource(std::make_shared<PMTableDataSource>(list_, std::vector<kit::TableSectionedDataSource::Section> { std::move(rows) },
        std::vector<std::string> { "" }));
}

// ---- Paging and folders ----------------------------------------------------------

void PMTableViewController::loadPreviousPage()
{
    // These bounds keep currentPage_ between 1 and pageCount.
    if (currentPage_ <= 1)
        return;
    --currentPage_;
    loadList();
}

void PMTableViewController::loadNextPage()
{
    if (currentPage_ >= pageCount(totalPMs_, perPage_))
        return;
    ++currentPage_;
    loadList();
}

void PMTableViewController::pageChanged(PageTabStrip&, int page)
{
    // Pages from the strip start at 1, and anything lower is ignored. A page past the last is
    // handled by listReceived, which falls back to the last page.
    if (page < 1)
        return;
    currentPage_ = page;
    loadList();
}

void PMTableViewController::tabBar(kit::TabStrip& strip, int tabSelected)
{
    // Only the folder bar's own selections, with an index inside folders_, are taken.
    if (&strip != folderBar_.get() || tabSelected < 0 || tabSelected >= static_cast<int>(folders_.size()))
        return;
    folderID_ = folders_[static_cast<std::size_t>(tabSelected)]->folder();
    // A newly chosen folder starts at its first page.
    currentPage_ = 1;
    loadList();
}

// ---- Deleting --------------------------------------------------------------------

void PMTableViewController::deletePM(const kit::Notification& notification)
{
    // Only a row of the list this screen shows.
    if (notification.userInfo["list"].int64Value() != static_cast<std::int64_t>(list_) || list_ == 0)
        return;
    // A pmid that is not a whole number or is negative, such as the -1 of a row without an id,
    // posts nothing; so does a missing index path.
    const auto id = ReplyValues::integerID(notification.object["pmid"]);
    if (!id || *id < 0 || !notification.object["indexPath"].isObject())
        return;
    // The row stays until the list without it comes, and a second swipe of
    // it meanwhile is refused.
    if (!replies_.sendCommand({ "delete_pm", std::to_string(*id), kListName }, CQFormDataRequest::forumRequestURL(), kDeleteMode,
            { { "cmd", "delete_pm" }, { "pm", std::to_string(*id) } }))
        return;
    // The loading label shows only when sendCommand accepted the request. On success, succeeded
    // announces the deletion and reloads the list.
    showLoading(true);
}

// ---- Menu, composer and leaving ----------------------------------------------------

void PMTableViewController::multiButtonPressed()
{
    // While the menu is open, both bar buttons are disabled and the back button is hidden.
    // menuEnded undoes all three.
    auto& item = navigationItem();
    if (const auto& right = item.rightBarButtonItem())
        right->setEnabled(false);
    if (const auto& left = item.leftBarButtonItem())
        left->setEnabled(false);
    item.setHidesBackButton(true);

    std::vector<std::string> buttons { kit::localized("Refresh Page"), kit::localized("New Private Message") };
    // Home is offered only when cqIsBranded is false.
    if (!cqIsBranded)
        buttons.push_back(kit::localized("Home"));
    menu_ = kit::ActionSheet::make("", std::weak_ptr<kit::ActionSheetDelegate>(self()), kit::localized("Cancel"), std::nullopt,
        std::move(buttons));
    menu_->setStyle(kit::ActionSheet::Style::Default);
    // On a tablet the sheet is anchored to the Action button. Otherwise, or when that button is
    // missing, it shows in the tab bar controller's view, or in this view if there is no tab bar
    // controller.
    if (kit::Device::current().isTablet()) {
        if (const auto& right = item.rightBarButtonItem()) {
            menu_->showFromBarButtonItem(right, true);
            return;
        }
    }
    auto shell = tabBarController();
    menu_->showInView(shell ? shell->view() : view());
}

void PMTableViewController::menuEnded()
{
    auto& item = navigationItem();
    if (const auto& right = item.rightBarButtonItem())
        right->setEnabled(true);
    if (const auto& left = item.leftBarButtonItem())
        left->setEnabled(true);
    item.setHidesBackButton(false);
}

void PMTableViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    // Callbacks from any other sheet are ignored.
    if (&sheet != menu_.get())
        return;
    auto keep = self();
    menuEnded();
    // Buttons are matched by their localized titles rather than by index, which stays correct
    // whether or not Home was added.
    if (buttonIndex < 0 || buttonIndex == sheet.cancelButtonIndex())
        return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == kit::localized("Refresh Page"))
        reloadPressed();
    else if (title == kit::localized("New Private Message"))
        newMessage();
    else if (title == kit::localized("Home"))
        exitPressed();
}

void PMTableViewController::actionSheetCancel(kit::ActionSheet& sheet)
{
    // Cancelling the sheet re-enables the bar buttons, just as choosing a button does.
    if (&sheet == menu_.get())
        menuEnded();
}

void PMTableViewController::newMessage()
{
    auto to = kit::MessageField::recipients(kit::localized("To"), true);
    to->setPlaceholder(kit::localized("Separate recipients with ;"));
    auto composer = std::make_shared<kit::MessageController>();
    // Recipients and subject are the first two fields, and composeController reads the body at
    // index 2.
    composer->setFields({ to, kit::MessageField::subject(kit::localized("Subject"), true) });
    composer->setDelegate(std::weak_ptr<kit::MessageControllerDelegate>(self()));
    handOver_.present(*this, composer);
}

void PMTableViewController::composeController(kit::MessageController&, const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    auto text = [&fields](std::size_t i) { return i < fields.size() ? fields[i]->text() : std::string(); };
    // No pmid is sent for a new message. On success, succeeded posts "reloadPMs", which reloads
    // this list.
    handOver_.send(replies_, { "send_pm", "new message", {}, kListName }, CQFormDataRequest::forumRequestURL(), kSendMode,
        { { "cmd", "send_pm" }, { "recipients", text(0) }, { "title", text(1) }, { "message", text(2) } });
}

void PMTableViewController::exitPressed()
{
    // Both the Exit button and the Home menu entry lead here.
    ForumOpener::backForumOpener();
}

}
