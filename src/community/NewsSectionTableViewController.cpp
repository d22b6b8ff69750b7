/*
 * Shows one news section of the forum as a table of articles, fetched page by page with the
 * get_cms_section command. Requests go through replies_, built from the hooks in handling(), and
 * each reply reaches requestSucceeded, which branches on the request's mode: a new section
 * replaces the stored articles, a further page extends them, and a list of sections opens the
 * picker. updateTableWithData rebuilds the whole table from the stored articles each time. The
 * picker, a popover on the tablet and an action sheet on the phone, ends in sectionDone.
 */
#include "community/NewsSectionTableViewController.h"

#include "community/NewsSectionTableDataSource.h"
#include "community/NewsSectionTableDelegate.h"
#include "community/NewsSectionTableItem.h"
#include "core/ReplyValues.h"
#include "core/ButtonTableItem.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/View.h"

namespace cq {

std::shared_ptr<NewsSectionTableViewController> NewsSectionTableViewController::initWithSectionID(const std::string& sectionID,
    const kit::Value&)
{
    // A section id that is no whole number becomes -1, which the constructor swaps for the forum's
    // default section when that is positive.
    return std::make_shared<NewsSectionTableViewController>(ReplyValues::integerID(kit::Value(sectionID)).value_or(-1));
}

NewsSectionTableViewController::NewsSectionTableViewController(int sectionID)
    : sectionID_(sectionID)
    , replies_(handling())
{
    setTitle(kit::localized("News"));
    navigationItem().setTitle(kit::localized("News"));
    tabBarItem()->setImage("tabNews.png");
    setVariableHeightRows(true);
    setShowTableShadows(true);
    // -1 is the forum's default section, when its sign-in named one.
    const int fallback = DataManager::sharedDataManager().defaultCMSSection();
    if (sectionID_ == -1 && fallback > 0)
        sectionID_ = fallback;
}

std::shared_ptr<NewsSectionTableViewController> NewsSectionTableViewController::self()
{
    return std::static_pointer_cast<NewsSectionTableViewController>(selfController());
}

ReplyHandler::Handling NewsSectionTableViewController::handling()
{
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { requestSucceeded(request, reply); };
    h.hideLoading = [this] { showLoading(false); };
    return h;
}

std::shared_ptr<kit::TableViewDelegate> NewsSectionTableViewController::createDelegate()
{
    return std::make_shared<NewsSectionTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void NewsSectionTableViewController::showLoading(bool show)
{
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::BlackBezel, kit::localized("Loading..."))
                        : nullptr);
}

void NewsSectionTableViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
    initialLoad();
}

bool NewsSectionTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

// ---- Loading ----------------------------------------------------------------

void NewsSectionTableViewController::initialLoad()
{
    auto& hub = DataManager::sharedDataManager();
    auto me = self();
    // Exit appears only outside branded builds. A packaged upper-left icon named by the forum's
    // options takes the left slot instead, even over Exit, but only when its file is in the
    // bundle.
    if (!cqIsBranded) {
        auto exit = kit::BarButtonItem::withTitle(kit::localized("Exit"), kit::BarButtonItem::Style::Bordered);
        exit->setTarget(me, &NewsSectionTableViewController::exitPressed);
        navigationItem().setLeftBarButtonItem(exit);
    }
    const auto& icon = hub.option("CQ_UPPER_LEFT_ICON");
    if (icon.isString() && !icon.string().empty() && kit::ImageCache::bundlePath("bundle://" + icon.string())) {
        auto button = std::make_shared<kit::Button>();
        button->setImage("bundle://" + icon.string());
        button->sizeToFit();
        navigationItem().setLeftBarButtonItem(kit::BarButtonItem::withCustomView(std::move(button)));
    }
    auto menu = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
    menu->setTarget(me, &NewsSectionTableViewController::multiButtonPressed);
    navigationItem().setRightBarButtonItem(menu);

    // The first fetch is page 1 at the forum's page size; later pages count on from currentPage_.
    currentPage_ = 1;
    sendSection(hub.pThreadsPerFetch(), currentPage_, kSectionMode);
}

bool NewsSectionTableViewController::sendSection(int perPage, int page, int mode)
{
    // Without a forum request address nothing is sent and false comes back, so callers leave their
    // page count alone.
    auto base = DataManager::sharedDataManager().forumRequestURL();
    if (!base)
        return false;
    auto request = CQFormDataRequest::requestWithURL(*base + "/colloquo/request.php");
    request->setMode(mode);
    for (const auto& [key, value] : std::initializer_list<std::pair<std::string, kit::Value>> {
             { "cmd", "get_cms_section" }, { "sectionid", sectionID_ }, { "perpage", perPage }, { "page", page } })
        request->setPostValue(key, value);
    // A list that starts over drops the pages still on their way, so that a
    // late page of the old list or section never joins the new rows; a page
    // goes on only while nothing of the list is on its way.
    const bool sent = mode == kMoreMode ? replies_.sendMore(kListName, std::move(request)) != nullptr
                                        : replies_.sendList(kListName, std::move(request)) != nullptr;
    // The spinner shows only for a request actually sent; the hideLoading hook is what hides it.
    if (sent)
        showLoading(true);
    return sent;
}

bool NewsSectionTableViewController::isLoadingList() const
{
    return replies_.isLoading(kListName) || replies_.isLoading("sections");
}

// With 20 articles per fetch and currentPage_ at 3, this asks for 60 from page 1, and currentPage_
// stays 3.
void NewsSectionTableViewController::reloadPressed()
{
    // Every page received so far comes back in one reply.
    sendSection(DataManager::sharedDataManager().pThreadsPerFetch() * currentPage_, 1, kSectionMode);
}

void NewsSectionTableViewController::loadMoreArticles()
{
    // currentPage_ advances only once the request is sent; a failed send leaves it and the rows
    // untouched.
    if (!sendSection(DataManager::sharedDataManager().pThreadsPerFetch(), currentPage_ + 1, kMoreMode))
        return;
    ++currentPage_;
    // The last row is the caption with the Load More button; it is dropped until the reply
    // rebuilds the rows.
    if (auto list = std::dynamic_pointer_cast<kit::TableListDataSource>(dataSource()); list && !list->items().empty()) {
        list->items().pop_back();
        reload();
    }
}

void NewsSectionTableViewController::sectionsPressed()
{
    auto base = DataManager::sharedDataManager().forumRequestURL();
    if (!base)
        return;
    showLoading(true);
    replies_.sendList("sections", *base + "/colloquo/request.php", kSectionsMode, { { "cmd", "get_cms_sections" } });
}

void NewsSectionTableViewController::requestSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    const auto& data = reply["data"];
    switch (request.mode()) {
    case kSectionMode:
        // A section reply replaces the articles outright; a missing or non-array list counts as
        // none.
        articles_ = data["articles"].isArray() ? data["articles"] : kit::Value::array();
        totalArticles_ = data["total_articles"].intValue();
        // The navigation title follows the section's title only when the reply carries one that is
        // not nil.
        if (data.has("section_title") && !data["section_title"].isNil())
            navigationItem().setTitle(data["section_title"].stringValue());
        updateTableWithData();
        break;
    case kMoreMode:
        // Articles gone since may leave the next page past the end: the
        // list is asked for again as one, so that its count is true.
        if (data["articles"].size() == 0 && currentPage_ > 1) {
            // For example, page 3 comes back empty: currentPage_ drops to 2 and the refresh asks
            // for two pages' worth from page 1.
            --currentPage_;
            reloadPressed();
            break;
        }
        for (const auto& article : data["articles"].items())
            articles_.push(article);
        totalArticles_ = data["total_articles"].intValue();
        updateTableWithData();
        break;
    case kSectionsMode: {
        sections_ = data["sections"].isArray() ? data["sections"] : kit::Value::array();
        showPicker();
        break;
    }
    default:
        break;
    }
}

void NewsSectionTableViewController::updateTableWithData()
{
    auto& hub = DataManager::sharedDataManager();
    // CQ_CMS_USE_THREADID makes a row open the article's thread, on its first page with
    // CQ_CMS_FIRST_PAGE; otherwise the article opens in CMS mode by its article id.
    const bool byThread = hub.hasOption("CQ_CMS_USE_THREADID");
    const bool firstPage = hub.hasOption("CQ_CMS_FIRST_PAGE");
    std::vector<std::shared_ptr<kit::Object>> rows;
    for (const auto& article : articles_.items()) {
        std::string url;
        if (byThread) {
            if (auto id = ReplyValues::integerID(article["threadid"]))
                url = kit::format("lk://threadTableView/%d%@", { kit::arg(*id), kit::arg(firstPage ? "?firstpage=1" : "") });
        } else if (auto id = ReplyValues::integerID(article["articleid"])) {
            url = kit::format("lk://threadTableView/%d?cms=1", { kit::arg(*id) });
        }
        // An article without a whole-number id gets an empty address, so its cell shows no link
        // mark.
        auto item = NewsSectionTableItem::itemWithTitle(article["title"].stringValue(), article["preview"].stringValue(),
            article["pubdate"].stringValue(), std::move(url));
        // A picture is kept only for a string that ReplyValues accepts as an image address.
        if (const auto& image = article["image"]; image.isString() && ReplyValues::isImageAddress(image.string()))
            item->setNewsImage(image.string());
        rows.push_back(std::move(item));
    }

    // The caption counts the articles held against the reported total, and the singular key is
    // used for totals of 0 or 1.
    const int received = static_cast<int>(articles_.size());
    const std::string caption = kit::format("%@ %d %@ %d %@.",
        { kit::arg(kit::localized("Viewing")), kit::arg(received), kit::arg(kit::localized("of")), kit::arg(totalArticles_),
            kit::arg(kit::localized(totalArticles_ < 2 ? "__CQ_ARTICLE" : "__CQ_ARTICLES")) });
    auto last = ButtonTableItem::itemWithCaption(caption);
    // Load More appears only while fewer articles are held than the total.
    if (received < totalArticles_)
        last->setCenterButtonText(&NewsSectionTableViewController::loadMoreArticles, self(), kit::localized("Load More Articles"));
    rows.push_back(std::move(last));
    setDataSource(std::make_shared<NewsSectionTableDataSource>(std::move(rows)));
}

// ---- Menu -------------------------------------------------------------------

void NewsSectionTableViewController::enableBarButtons(bool enabled)
{
    if (const auto& left = navigationItem().leftBarButtonItem())
        left->setEnabled(enabled);
    if (const auto& right = navigationItem().rightBarButtonItem())
        right->setEnabled(enabled);
    // Disabling also hides the back button, so nothing on the bar can leave or open another menu
    // while a menu or popover is up.
    navigationItem().setHidesBackButton(!enabled, true);
}

void NewsSectionTableViewController::multiButtonPressed()
{
    enableBarButtons(false);
    popup_ = kit::ActionSheet::make("", std::weak_ptr<kit::ActionSheetDelegate>(self()), kit::localized("Cancel"), std::nullopt,
        { kit::localized("Sections"), kit::localized("Refresh Page") });
    popup_->setStyle(kit::ActionSheet::Style::Default);
    // On the tablet the menu hangs from the action button; on the phone it covers the tab bar
    // shell's view when there is one, else this view.
    if (kit::Device::current().isTablet()) {
        popup_->showFromBarButtonItem(navigationItem().rightBarButtonItem(), true);
    } else {
        auto shell = tabBarController();
        popup_->showInView(shell ? shell->view() : view());
    }
}

void NewsSectionTableViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    // Only the action menu is handled here; the picker's phone sheet has no delegate.
    if (&sheet != popup_.get())
        return;
    enableBarButtons(true);
    // A negative index gives the bar back but runs nothing.
    if (buttonIndex < 0)
        return;
    // Buttons are told apart by localized title, so these strings must match those the menu was
    // made with.
    const std::string title = sheet.buttonTitleAtIndex(buttonIndex);
    if (title == kit::localized("Refresh Page"))
        reloadPressed();
    else if (title == kit::localized("Sections"))
        sectionsPressed();
}

void NewsSectionTableViewController::actionSheetCancel(kit::ActionSheet& sheet)
{
    // A menu closed without a press gives the bar back all the same.
    if (&sheet == popup_.get())
        enableBarButtons(true);
}

// ---- Section picker ---------------------------------------------------------

std::optional<int> NewsSectionTableViewController::sectionIDAtRow(int row) const
{
    // Rows outside the held sections, and rows whose sectionid is no whole number, give nothing.
    if (row < 0 || row >= static_cast<int>(sections_.size()))
        return std::nullopt;
    return ReplyValues::integerID(sections_[row]["sectionid"]);
}

void NewsSectionTableViewController::showPicker()
{
    // The wheel starts on the current section's row, or row 0 when none matches, and
    // selectedSectionID_ is seeded from that row.
    int current = 0;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i]["sectionid"].intValue() == sectionID_) {
            current = static_cast<int>(i);
            break;
        }
    }
    auto me = self();
    // A new picker is made each time, with this controller held weakly as its delegate and as the
    // wheel's delegate and data source.
    sectionPickerController_ = std::make_shared<CQSectionPickerController>();
    sectionPickerController_->setDelegate(std::weak_ptr<CQSectionPickerDelegate>(me));
    sectionPickerController_->pickerView()->setDelegate(std::weak_ptr<kit::PickerViewDelegate>(me));
    sectionPickerController_->pickerView()->setDataSource(std::weak_ptr<kit::PickerViewDataSource>(me));
    sectionPickerController_->setDefaultRow(current);
    selectedSectionID_ = sectionIDAtRow(current).value_or(-1);

    const auto& device = kit::Device::current();
    // On the tablet the bar stays disabled while the popover is up and is enabled again in
    // sectionDone.
    if (device.isTablet()) {
        enableBarButtons(false);
        popover_ = kit::Popover::make(sectionPickerController_);
        popover_->setDelegate(std::weak_ptr<kit::PopoverDelegate>(me));
        popover_->setPopoverContentSize({ 325, 270 });
        popover_->presentFromBarButtonItem(navigationItem().rightBarButtonItem(), true);
        return;
    }
    as_ = kit::ActionSheet::make("", {}, std::nullopt, std::nullopt);
    as_->setStyle(kit::ActionSheet::Style::BlackTranslucent);
    as_->contentView()->addSubview(sectionPickerController_->view());
    as_->showInView(view());
    const double width = device.screenSize().width;
    // The sheet spans the screen width, with a taller bound in portrait than in landscape.
    as_->setBounds({ 0, 0, width, kit::isLandscape(device.orientation) ? 465.0 : 635.0 });
}

void NewsSectionTableViewController::sectionDone(bool cancelled)
{
    int choice = -1;
    // A cancelled pick, or a row without a section id, leaves choice at -1, and nothing is loaded.
    if (!cancelled && sectionPickerController_) {
        // An empty list of sections leaves the wheel without rows: nothing to take.
        const int row = sectionPickerController_->pickerView()->selectedRowInComponent(0);
        choice = sectionIDAtRow(row).value_or(-1);
    }
    selectedSectionID_ = choice;
    if (popover_) {
        popover_->dismiss(true);
        popover_.reset();
        enableBarButtons(true);
    } else if (as_) {
        auto sheet = std::move(as_);
        sheet->dismissWithClickedButtonIndex(0, true);
    }
    if (choice == -1)
        return;
    // A chosen section starts again from page 1.
    sectionID_ = choice;
    currentPage_ = 1;
    sendSection(DataManager::sharedDataManager().pThreadsPerFetch(), 1, kSectionMode);
}

bool NewsSectionTableViewController::popoverControllerShouldDismissPopover(kit::Popover&)
{
    // Taps outside never close the popover; only sectionDone does, which is also where the bar
    // comes back.
    return false;
}

int NewsSectionTableViewController::numberOfComponentsInPickerView(kit::PickerView&)
{
    return 1;
}

int NewsSectionTableViewController::pickerViewNumberOfRowsInComponent(kit::PickerView&, int)
{
    return static_cast<int>(sections_.size());
}

std::string NewsSectionTableViewController::pickerViewTitleForRow(kit::PickerView&, int row, int)
{
    return row >= 0 && row < static_cast<int>(sections_.size()) ? sections_[row]["title"].stringValue() : std::string();
}

void NewsSectionTableViewController::pickerViewDidSelectRow(kit::PickerView&, int row, int)
{
    // The selection is tracked as the wheel turns, though sectionDone reads the wheel's row itself
    // on confirming.
    selectedSectionID_ = sectionIDAtRow(row).value_or(-1);
}

// ---- Leaving ----------------------------------------------------------------

void NewsSectionTableViewController::exitPressed()
{
    // Exit hands leaving the forum to ForumOpener.
    ForumOpener::backForumOpener();
}

}
