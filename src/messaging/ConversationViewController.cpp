/*
 * Shows a signed-in user's conversations one page at a time. reloadPressed sends a
 * get_conversations request through the ReplyHandler, and requestSucceeded dispatches the reply by
 * request mode. listReceived stores the reply and builds the page strip header, then
 * updateTableWithData turns the records into rows plus a pager row. Leaving a conversation goes
 * from deleteConversation through an optional alert to sendLeave; starting one goes from the menu
 * through the composer and an optional IP.Board alert to sendMessage; both reload the list on
 * success. currentPage_, totalConvs_ and convData_ are shared by loading, paging and leaving.
 */
#include "messaging/ConversationViewController.h"

#include "core/ReplyValues.h"
#include "core/ButtonTableItem.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableView.h"
#include "messaging/ConversationTableDataSource.h"
#include "messaging/ConversationTableDelegate.h"
#include "rows/ThreadSummaryTableItem.h"

#include <algorithm>
#include <cmath>

namespace cq {

// URL and query are ignored. start is called before the screen is returned because it needs the
// screen's own shared pointer, which does not exist inside the constructor.
std::shared_ptr<ConversationViewController> ConversationViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    auto screen = std::make_shared<ConversationViewController>();
    screen->start();
    return screen;
}

// replies_ is built from handling(), whose lambdas capture this. handOver_ is declared before
// replies_, so it is already constructed when handling() installs its hooks into it.
ConversationViewController::ConversationViewController()
    : replies_(handling())
{
    setVariableHeightRows(true);
    setTitle(kit::localized("Conversations"));
    navigationItem().setTitle(kit::localized("Conversations"));
    tabBarItem()->setTitle(kit::localized("Conversations"));
    tabBarItem()->setImage("tabEnvelope.png");
}

ConversationViewController::~ConversationViewController()
{
    // Delegates are cleared so a menu or alert that outlives the screen no longer reports to it.
    if (menu_)
        menu_->setDelegate({});
    if (question_)
        question_->setDelegate({});
}

// What needs the screen's own shared pointer.
void ConversationViewController::start()
{
    std::weak_ptr<ConversationViewController> weak = self();
    auto& center = kit::NotificationCenter::defaultCenter();
    // Each observer captures only a weak pointer, so a notification after destruction finds
    // nothing to lock. refreshPMs only marks the list for reloading on the next appearance, while
    // reloadPMs reloads at once.
    refreshObserver_ = center.addObserver("refreshPMs", [weak](const kit::Notification&) {
        if (auto screen = weak.lock())
            screen->refreshConversations();
    });
    reloadObserver_ = center.addObserver("reloadPMs", [weak](const kit::Notification&) {
        if (auto screen = weak.lock())
            screen->reloadPressed();
    });
}

std::shared_ptr<ConversationViewController> ConversationViewController::self()
{
    return std::static_pointer_cast<ConversationViewController>(selfController());
}

ReplyHandler::Handling ConversationViewController::handling()
{
    ReplyHandler::Handling h;
    // A command that may have been done, or that ended after the screen
    // that sent it went, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { requestSucceeded(request, reply); };
    h.hideLoading = [this] { showLoading(false); };
    h.postsCounts = true;
    // A refused reply carries counts only when the plug-in states them; one
    // that says nothing must not clear the badges.
    h.afterErrorAlert = [](CQFormDataRequest&, const kit::Value& reply) {
        if (reply.has("pm_notices"))
            kit::NotificationCenter::defaultCenter().post("setCounts", ReplyHandler::countsOf(reply));
    };
    // A refused or failed start gives the composer its Send button back.
    handOver_.install(h, kStartMode);
    return h;
}

int ConversationViewController::pageSize()
{
    // A preference of 0 or below becomes 1, which keeps the page-count divisions in listReceived,
    // updateTableWithData and loadNextPage from dividing by zero.
    return std::max(1, DataManager::sharedDataManager().pThreadsPerFetch());
}

double ConversationViewController::screenWidth() const
{
    return kit::Device::current().screenSize().width;
}

// ---- View -----------------------------------------------------------------------

std::shared_ptr<kit::TableViewDelegate> ConversationViewController::createDelegate()
{
    // The delegate gets this screen as its controller, which ConversationTableDelegate casts back
    // to record the tapped item.
    return std::make_shared<ConversationTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void ConversationViewController::loadView()
{
    kit::TableViewController::loadView();
    // Cleared before initialLoad so a reload requested earlier does not run initialLoad a second
    // time on the first appearance.
    reloadOnAppear_ = false;
    initialLoad();
}

void ConversationViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
}

void ConversationViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // The thread screen has used the tapped row by now.
    tappedItem_.reset();
    // Set by refreshConversations; the whole setup, including the signed-in check, is redone on
    // the next appearance.
    if (reloadOnAppear_) {
        reloadOnAppear_ = false;
        initialLoad();
    }
    reload();
}

void ConversationViewController::viewDidAppear(bool animated)
{
    kit::TableViewController::viewDidAppear(animated);
    layoutNotice();
    layoutOverlayView();
}

void ConversationViewController::showLoading(bool show)
{
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::WhiteBezel, kit::localized("Loading..."))
                        : nullptr);
}

bool ConversationViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ConversationViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    if (pageTabStrip_)
        pageTabStrip_->pagerRotated();
    // Only a header that holds the page strip is widened; the bare header that listReceived uses
    // for a single page is left alone.
    if (auto header = tableView()->tableHeaderView(); header && header->frame().height > 0) {
        header->setFrame({ 0, 0, screenWidth(), PageTabStrip::kHeight });
        tableView()->setTableHeaderView(header);
    }
    layoutNotice();
    layoutOverlayView();
    reload();
}

void ConversationViewController::layoutNotice()
{
    // Keeps the signed-out label inset 10 points on each side of the current screen width.
    if (loggedOutLabel_)
        loggedOutLabel_->setFrame({ 10, 10, screenWidth() - 20, 40 });
}

// ---- Loading --------------------------------------------------------------------

void ConversationViewController::initialLoad()
{
    auto& hub = DataManager::sharedDataManager();
    auto table = tableView();
    // Signed out, the table is hidden behind a label, pending requests are cancelled, both bar
    // buttons are removed, and an empty data source replaces any old rows.
    if (!hub.loggedIn()) {
        table->setHidden(true);
        view()->setBackgroundColor(kit::Color::darkGray());
        // The label is built once and afterwards only shown or hidden; layoutNotice resizes it on
        // appearance and rotation.
        if (!loggedOutLabel_) {
            const bool tablet = kit::Device::current().isTablet();
            loggedOutLabel_ = std::make_shared<kit::Label>(kit::Rect { 10, 10, screenWidth() - 20, 40 });
            loggedOutLabel_->setTag(kLoggedOutLabelTag);
            loggedOutLabel_->setText(kit::localized("You must be logged in to view your conversations."));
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
        replies_.cancelAll();
        showLoading(false);
        navigationItem().setLeftBarButtonItem(nullptr);
        navigationItem().setRightBarButtonItem(nullptr);
        tappedItem_.reset();
        setDataSource(std::make_shared<ConversationTableDataSource>(self(), std::vector<kit::TableSectionedDataSource::Section> {},
            std::vector<std::string> {}));
        setEmptyView(nullptr);
        reload();
        return;
    }

    if (loggedOutLabel_)
        loggedOutLabel_->setHidden(true);
    table->setHidden(false);
    // Each signed-in setup starts again from page 1.
    currentPage_ = 1;

    auto me = self();
    auto action = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
    action->setTarget(me, &ConversationViewController::multiButtonPressed);
    navigationItem().setRightBarButtonItem(action);
    if (!cqIsBranded) {
        auto exit = kit::BarButtonItem::withTitle(kit::localized("Exit"), kit::BarButtonItem::Style::Bordered);
        exit->setTarget(me, &ConversationViewController::exitPressed);
        navigationItem().setLeftBarButtonItem(exit);
    }
    // The strip is created once, on the first signed-in setup; reloadPressed treats a null strip
    // as a screen not yet set up for the list.
    if (!pageTabStrip_) {
        pageTabStrip_ = PageTabStrip::initWithViewController(me);
        pageTabStrip_->setFrame({ 0, 0, screenWidth(), PageTabStrip::kHeight });
        pageTabStrip_->setPageDelegate(std::weak_ptr<PageTabStripDelegate>(me));
    }
    reloadPressed();
}

void ConversationViewController::reloadPressed()
{
    auto& hub = DataManager::sharedDataManager();
    if (!hub.loggedIn())
        return;
    // The shell asks for a reload on every return to the foreground, also
    // before this tab was ever shown: loading the view loads the list.
    if (!isViewLoaded())
        return;
    // The screen was last set up signed out: set it up for the list first.
    if (!pageTabStrip_) {
        initialLoad();
        return;
    }
    // This load covers any pending refreshPMs request, so the appear flag is cleared.
    reloadOnAppear_ = false;
    const auto url = CQFormDataRequest::forumRequestURL();
    // With no forum URL nothing is sent and no loading view appears.
    if (url.empty())
        return;
    // A page asked for anew replaces any list request still running (the
    // reply handler's rule), so a late reply never shows another page under
    // the current page number.
    showLoading(true);
    replies_.sendList(kListName, url, kListMode,
        { { "cmd", "get_conversations" }, { "page", currentPage_ }, { "perpage", std::to_string(pageSize()) },
            { "previewtype", hub.pPreviewType() } });
}

bool ConversationViewController::isLoadingList() const
{
    return replies_.isLoading(kListName);
}

void ConversationViewController::refreshConversations()
{
    // Clears the tab badge and defers the reload to the next appearance, where viewWillAppear runs
    // initialLoad.
    tabBarItem()->setBadgeValue(std::nullopt);
    reloadOnAppear_ = true;
}

void ConversationViewController::requestSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    // Held for the length of the call, since the reply handling captures this without owning the
    // screen.
    auto keep = self();
    switch (request.mode()) {
    case kListMode:
        listReceived(reply["data"]);
        break;
    case kLeaveMode:
        // Leaving the last conversation of a later page shows the page before.
        if (convData_.size() == 1 && currentPage_ > 1)
            --currentPage_;
        reloadPressed();
        break;
    case kStartMode:
        // The texts saved for IP.Board's invitation question are not needed once the start has
        // succeeded.
        savedFields_.clear();
        handOver_.succeeded();
        reloadPressed();
        break;
    default:
        break;
    }
}

void ConversationViewController::listReceived(const kit::Value& data)
{
    // A missing or non-array list becomes an empty array and a negative total becomes 0, so the
    // row and page arithmetic below never sees such input.
    convData_ = data["conversations"].isArray() ? data["conversations"] : kit::Value::array();
    canStart_ = data["canstart"].boolValue();
    totalConvs_ = std::max(0, data["total_conversations"].intValue());
    // Conversations left elsewhere may leave the page past the end: the
    // last page that is left loads instead, with its strip.
    const int pages = PageTabStrip::pagesFor(totalConvs_, pageSize());
    // This reply is dropped without building rows, and the last remaining page is requested
    // instead.
    if (currentPage_ > pages) {
        currentPage_ = pages;
        reloadPressed();
        return;
    }

    auto header = std::make_shared<kit::View>();
    // The strip appears only when there is more than one page: with 10 per page, 10 conversations
    // give a bare header with no frame set, while 11 give the strip.
    if (totalConvs_ > pageSize()) {
        header->setFrame({ 0, 0, screenWidth(), PageTabStrip::kHeight });
        pageTabStrip_->setFrame({ 0, 0, screenWidth(), PageTabStrip::kHeight });
        pageTabStrip_->buildPager(totalConvs_, pageSize(), currentPage_);
        header->addSubview(pageTabStrip_);
    }
    tableView()->setTableHeaderView(header);
    tableView()->scrollToTop(false);
    updateTableWithData();
}

// ---- Rows -----------------------------------------------------------------------

void ConversationViewController::updateTableWithData()
{
    // The rows the tapped item pointed into are about to go.
    tappedItem_.reset();
    auto me = self();
    kit::TableSectionedDataSource::Section rows;
    for (const auto& record : convData_.items()) {
        // A nil field gives std::nullopt; any other value gives its string form.
        auto text = [&record](const char* key) -> std::optional<std::string> {
            const auto& value = record[key];
            return value.isNil() ? std::nullopt : std::optional<std::string>(value.stringValue());
        };
        const auto id = ReplyValues::integerID(record["conversation_id"]);
        const std::string title = record["title"].stringValue();
        std::string url;
        // Without a usable conversation_id, the row gets an empty URL and thread ID -1, which
        // deleteConversation ignores. The title is escaped as a query component.
        if (id)
            url = kit::format("lk://threadTableView/%d?title=%@&conversation=true",
                { kit::arg(*id), kit::arg(kit::escapeQueryComponent(title)) });
        auto item = ThreadSummaryTableItem::itemWithText(text("title"), text("preview"), text("username"), text("lastmessagetime"),
            record["new_posts"].intValue(), false, std::move(url));
        item->setThreadAvatar(text("avatarurl"));
        item->setThreadID(id.value_or(-1));
        // The post count is set only when total_messages is present and not nil.
        if (record.has("total_messages") && !record["total_messages"].isNil())
            item->setThreadPosts(DataManager::parsePosts(record["total_messages"].intValue()));
        rows.push_back(std::move(item));
    }

    // The pager row is added only when the page has conversations, so an empty list shows no
    // pager.
    if (!rows.empty()) {
        // A plain ceiling division: 23 conversations at 10 per page give 3 pages.
        const int pages = static_cast<int>(std::ceil(static_cast<double>(totalConvs_) / pageSize()));
        auto pager = std::make_shared<ButtonTableItem>();
        // On page 1, Next appears only if there is another page. On later pages, Previous always
        // appears and Next appears except on the last page. With 3 pages: page 1 shows Next, page
        // 2 shows both, and page 3 shows Previous.
        if (currentPage_ < 2) {
            if (pages > 1)
                pager->setRightButtonText(&ConversationViewController::loadNextPage, me, kit::localized("Next Page"));
        } else {
            pager->setLeftButtonText(&ConversationViewController::loadPreviousPage, me, kit::localized("Previous Page"));
            if (currentPage_ != pages)
                pager->setRightButtonText(&ConversationViewController::loadNextPage, me, kit::localized("Next Page"));
        }
        // The caption is assembled from localized parts, for example page 2 of 3 with 23
        // conversations. The page count is passed as a double to match %0.0f, and the singular
        // keys are chosen for totals below 2.
        pager->setCaption(kit::format("%@ %d %@ %0.0f.\n%@ %@ %d %@.",
            { kit::arg(kit::localized("You are on page")), kit::arg(currentPage_), kit::arg(kit::localized("of")),
                kit::arg(static_cast<double>(pages)), kit::arg(kit::localized("There")),
                kit::arg(kit::localized(totalConvs_ < 2 ? "__CQ_IS" : "__CQ_ARE")), kit::arg(totalConvs_),
                kit::arg(kit::localized(totalConvs_ < 2 ? "__CQ_CONVERSATION" : "__CQ_CONVERSATIONS")) }));
        rows.push_back(std::move(pager));
    }
    // One untitled section holds all rows, and a new data source replaces the old one on every
    // rebuild.
    setDataSource(std::make_shared<ConversationTableDataSource>(me,
        std::vector<kit::TableSectionedDataSource::Section> { std::move(rows) }, std::vector<std::string> { "" }));
}

// ---- Paging ---------------------------------------------------------------------

void ConversationViewController::pageChanged(PageTabStrip&, int page)
{
    // The strip's page is taken as it is; listReceived pulls it back if it lies past the end.
    currentPage_ = page;
    reloadPressed();
}

void ConversationViewController::loadPreviousPage()
{
    if (currentPage_ <= 1)
        return;
    --currentPage_;
    reloadPressed();
}

void ConversationViewController::loadNextPage()
{
    // The same ceiling as the pager uses; with no conversations, pages is 0 and Next does nothing.
    const int pages = static_cast<int>(std::ceil(static_cast<double>(totalConvs_) / pageSize()));
    if (currentPage_ >= pages)
        return;
    ++currentPage_;
    reloadPressed();
}

// ---- Leaving --------------------------------------------------------------------

ReplyHandler::Command ConversationViewController::leaveCommand(int conversationID)
{
    // Built the same way for the early check in deleteConversation and for sending in sendLeave,
    // so both refer to the same command.
    return { "leave_conversation", std::to_string(conversationID), kListName };
}

void ConversationViewController::deleteConversation(int conversationID)
{
    // Rows without a usable id carry -1 and are ignored here.
    if (conversationID < 0)
        return;
    // A swipe while it is out is told so at once, not asked first.
    if (ReplyHandler::refusedWhileOut(leaveCommand(conversationID)))
        return;
    auto& hub = DataManager::sharedDataManager();
    // On XenForo the id is stored and the user is asked first. The answer arrives in
    // alertViewClickedButtonAtIndex, which reads conversationIDToDelete_.
    if (hub.isXEN()) {
        conversationIDToDelete_ = conversationID;
        // An earlier question is detached before being replaced, so its late answer cannot act.
        if (question_)
            question_->setDelegate({});
        question_ = kit::AlertView::make(kit::localized("Leave Conversation"),
            kit::localized("Do you want to accept future messages in this conversation if they are sent or completely remove "
                           "this conversation forever?"),
            self(), kit::localized("Cancel"), { kit::localized("Accept Messages"), kit::localized("Remove Forever") });
        question_->setTag(kLeaveAlertTag);
        question_->show();
        return;
    }
    // IP.Board and whichVB() 50 leave at once, without a delete type; any other platform does
    // nothing.
    if (hub.isIPB() || hub.whichVB() == 50)
        sendLeave(conversationID, std::nullopt);
}

void ConversationViewController::sendLeave(int conversationID, std::optional<std::string> deleteType)
{
    const auto url = CQFormDataRequest::forumRequestURL();
    // With no forum URL nothing is sent and the row stays.
    if (url.empty())
        return;
    auto request = CQFormDataRequest::requestWithURL(url);
    request->setMode(kLeaveMode);
    request->setPostValue("cmd", "leave_conversation");
    request->setPostValue("conversationid", conversationID);
    if (deleteType)
        request->setPostValue("delete_type", *deleteType);
    // The row stays until the list without it comes, and a second swipe of
    // it meanwhile is refused.
    if (replies_.sendCommand(leaveCommand(conversationID), std::move(request)))
        showLoading(true);
}

// ---- Questions ------------------------------------------------------------------

void ConversationViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    // Answers from any alert other than the current question are ignored.
    if (&alert != question_.get())
        return;
    auto keep = self();
    question_.reset();
    // A negative index gives an empty title, which matches no button; on the invitation question
    // this falls through to the same path as Cancel.
    const std::string title = buttonIndex >= 0 ? alert.buttonTitleAtIndex(buttonIndex) : std::string();
    if (alert.tag() == kLeaveAlertTag) {
        // Buttons are told apart by their localized titles. Accept Messages sends delete_type
        // "delete", Remove Forever sends "delete_ignore", and Cancel sends nothing.
        if (title == kit::localized("Accept Messages"))
            sendLeave(conversationIDToDelete_, "delete");
        else if (title == kit::localized("Remove Forever"))
            sendLeave(conversationIDToDelete_, "delete_ignore");
        return;
    }
    if (alert.tag() == kInvitationAlertTag) {
        // Both choices send the texts saved in composeController.
        if (title == kit::localized("Invitation")) {
            sendMessage(savedFields_, "invitation");
        } else if (title == kit::localized("Copy")) {
            sendMessage(savedFields_, "copy");
        } else {
            // The composer can send again.
            handOver_.failed();
        }
    }
}

void ConversationViewController::alertViewCancel(kit::AlertView& alert)
{
    if (&alert != question_.get())
        return;
    question_.reset();
    // A question that went away without an answer sends nothing; the
    // composer keeps its texts and can send again.
    if (alert.tag() == kInvitationAlertTag)
        handOver_.failed();
}

// ---- Starting ------------------------------------------------------------------

void ConversationViewController::showStartComposer()
{
    // Only recipients and subject are set here; composeController pads the texts it receives to at
    // least three, and sendMessage reads the body as the third.
    auto to = kit::MessageField::recipients(kit::localized("To"), true);
    to->setPlaceholder(kit::localized("Separate recipients with ;"));
    to->setText("");
    auto composer = std::make_shared<kit::MessageController>();
    composer->setFields({ to, kit::MessageField::subject(kit::localized("Subject"), true) });
    composer->setDelegate(std::weak_ptr<kit::MessageControllerDelegate>(self()));
    handOver_.present(*this, composer);
}

void ConversationViewController::composeController(kit::MessageController&, const std::vector<std::shared_ptr<kit::MessageField>>& fields)
{
    std::vector<std::string> texts;
    for (const auto& field : fields)
        texts.push_back(field ? field->text() : std::string());
    // Padding to three entries keeps texts[0] below and sendMessage's indexes in range even with
    // fewer fields.
    texts.resize(std::max<std::size_t>(texts.size(), 3));

    // Only IP.Board distinguishes invitation from copy; other platforms send with no type.
    if (!DataManager::sharedDataManager().isIPB()) {
        sendMessage(texts, std::nullopt);
        return;
    }
    // A To field without ';' is sent as an invitation without asking: "a" goes straight out, while
    // "a;b" brings up the question.
    if (texts[0].find(';') == std::string::npos) {
        sendMessage(texts, "invitation");
        return;
    }
    // Kept for the alert's answer, which either sends these texts or gives the composer back its
    // Send button.
    savedFields_ = std::move(texts);
    if (question_)
        question_->setDelegate({});
    question_ = kit::AlertView::make(kit::localized("Start Conversation"),
        kit::localized("Start as Invitation or Copy?  Invitation has all recipients in conversation, Copy sends a separate "
                       "conversation to each member."),
        self(), kit::localized("Cancel"), { kit::localized("Invitation"), kit::localized("Copy") });
    question_->setTag(kInvitationAlertTag);
    question_->show();
}

void ConversationViewController::sendMessage(const std::vector<std::string>& fields, std::optional<std::string> type)
{
    const auto url = CQFormDataRequest::forumRequestURL();
    // With no URL, the composer is told the send failed, so it can send again.
    if (url.empty()) {
        handOver_.failed();
        return;
    }
    // Any index past the end reads as empty text.
    auto text = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    auto request = CQFormDataRequest::requestWithURL(url);
    request->setMode(kStartMode);
    request->setPostValue("cmd", "start_conversation");
    request->setPostValue("recipients", text(0));
    request->setPostValue("title", text(1));
    request->setPostValue("message", text(2));
    if (type)
        request->setPostValue("type", *type);
    // Sent through handOver_ in kStartMode. A successful reply reaches requestSucceeded, which
    // clears the saved texts and reloads the list.
    handOver_.send(replies_, { "start_conversation", "new conversation", {}, kListName }, std::move(request));
}

// ---- Menu and leaving the forum ---------------------------------------------------

void ConversationViewController::enableBarButtons(bool on)
{
    if (const auto& left = navigationItem().leftBarButtonItem())
        left->setEnabled(on);
    if (const auto& right = navigationItem().rightBarButtonItem())
        right->setEnabled(on);
    navigationItem().setHidesBackButton(!on);
}

void ConversationViewController::multiButtonPressed()
{
    // The bar buttons stay disabled while the menu is up; both the click and cancel callbacks turn
    // them back on.
    enableBarButtons(false);
    std::vector<std::string> buttons;
    // Start Conversation is offered only when the last list reply allowed starting.
    if (canStart_)
        buttons.push_back(kit::localized("Start Conversation"));
    buttons.push_back(kit::localized("Refresh Page"));
    if (!cqIsBranded)
        buttons.push_back(kit::localized("Home"));
    if (menu_)
        menu_->setDelegate({});
    menu_ = kit::ActionSheet::make("", std::weak_ptr<kit::ActionSheetDelegate>(self()), kit::localized("Cancel"), std::nullopt,
        std::move(buttons));
    menu_->setStyle(kit::ActionSheet::Style::Default);
    // On tablets the menu hangs from the action button. Elsewhere, or without that button, it is
    // shown over the tab bar controller's view, or this view if there is none.
    if (kit::Device::current().isTablet()) {
        if (const auto& right = navigationItem().rightBarButtonItem()) {
            menu_->showFromBarButtonItem(right, true);
            return;
        }
    }
    auto shell = tabBarController();
    menu_->showInView(shell ? shell->view() : view());
}

void ConversationViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    if (&sheet != menu_.get())
        return;
    auto keep = self();
    enableBarButtons(true);
    // A negative index only re-enables the buttons. Other choices are matched by their localized
    // titles.
    if (buttonIndex < 0)
        return;
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == kit::localized("Refresh Page"))
        reloadPressed();
    else if (title == kit::localized("Start Conversation"))
        showStartComposer();
    else if (title == kit::localized("Home"))
        exitPressed();
}

void ConversationViewController::actionSheetCancel(kit::ActionSheet& sheet)
{
    if (&sheet == menu_.get())
        enableBarButtons(true);
}

void ConversationViewController::exitPressed()
{
    ForumOpener::backForumOpener();
}

}
