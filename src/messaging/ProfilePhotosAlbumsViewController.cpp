/*
 * Runs the photo-album list of a profile. It asks the forum for one page of albums, sending a
 * userid only when one is set. The reply becomes album rows, plus a page strip when the albums
 * fill more than one page. It also sets the profile screen's right bar button. All requests go
 * through a reply handler: its success callback sends album replies to albumsReceived and turns a
 * successful creation into a reload. The action sheet and the new-album alert both lead back to
 * that reload or to a create request.
 */
#include "messaging/ProfilePhotosAlbumsViewController.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TextField.h"
#include "messaging/ProfilePhotosAlbumsTableAlbumItem.h"
#include "messaging/ProfilePhotosAlbumsTableDataSource.h"
#include "messaging/ProfilePhotosAlbumsTableDelegate.h"
#include "messaging/ProfilePhotosPhotosViewController.h"
#include "messaging/ProfileViewController.h"

namespace cq {

// The page size comes from the data manager's per-fetch setting. replies_ is built from
// handling(), whose callbacks capture this.
ProfilePhotosAlbumsViewController::ProfilePhotosAlbumsViewController()
    : perPage_(DataManager::sharedDataManager().pThreadsPerFetch())
    , replies_(handling())
{
    setTitle(kit::localized("Photos"));
    setVariableHeightRows(true);
}

ProfilePhotosAlbumsViewController::~ProfilePhotosAlbumsViewController() = default;

// The toolkit's shared pointer to this screen, cast back to the album screen type. It is used to
// keep the screen alive during callbacks and to hand the screen to delegates and button targets.
std::shared_ptr<ProfilePhotosAlbumsViewController> ProfilePhotosAlbumsViewController::self()
{
    return std::static_pointer_cast<ProfilePhotosAlbumsViewController>(selfController());
}

ReplyHandler::Handling ProfilePhotosAlbumsViewController::handling()
{
    // A request that fails also shows as a fresh reload of the list.
    ReplyHandler::Handling h;
    // A command that may have been done, or that ended after the screen
    // that sent it went, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.postsCounts = true;
    h.hideLoading = [this] { showLoading(false); };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        // Holds the screen alive while the reply is handled, since albumsReceived may send a new
        // request or replace the table.
        auto keep = self();
        if (request.mode() == kAlbumsTag)
            albumsReceived(reply["data"]);
        else if (request.mode() == kCreateTag)
            reloadPressed();
    };
    return h;
}

std::shared_ptr<kit::TableViewDelegate> ProfilePhotosAlbumsViewController::createDelegate()
{
    // The delegate gets this screen as its controller; its tap handling casts it back to call
    // doShowAlbum.
    return std::make_shared<ProfilePhotosAlbumsTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void ProfilePhotosAlbumsViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
    // This label is what showLoading shows while a request is on its way.
    setLoadingView(std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::WhiteBezel, kit::localized("Loading...")));
    // The first page loads once, when the view is made; later appearances only refresh the bar
    // button.
    initialLoad();
}

void ProfilePhotosAlbumsViewController::viewWillAppear(bool animated)
{
    kit::TableViewController::viewWillAppear(animated);
    // The button sits on the profile screen's navigation item, so it is set again each time this
    // screen appears.
    updateButtons();
}

bool ProfilePhotosAlbumsViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ProfilePhotosAlbumsViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    if (headerBar_) {
        const auto frame = headerBar_->frame();
        // Only the width follows the new screen; the strip keeps its position and the strip's
        // fixed height.
        headerBar_->setFrame({ frame.x, frame.y, kit::Device::current().screenSize().width, PageTabStrip::kHeight });
    }
    // Reloads the table so the cells lay out again against the new screen width.
    reload();
}

// ---- Loading -------------------------------------------------------------------

void ProfilePhotosAlbumsViewController::initialLoad()
{
    // A page asked for anew replaces the one on its way (the reply
    // handler's rule), so that a late reply never shows under the newer
    // page number.
    showLoading(true);
    // With a userid set, that user's albums are asked for; without one, the request carries no
    // userid.
    if (userID_) {
        replies_.sendList("albums", CQFormDataRequest::forumRequestURL(), kAlbumsTag,
            { { "cmd", "get_albums" }, { "userid", *userID_ }, { "perpage", perPage_ }, { "page", currentPage_ } });
    } else {
        replies_.sendList("albums", CQFormDataRequest::forumRequestURL(), kAlbumsTag,
            { { "cmd", "get_albums" }, { "perpage", perPage_ }, { "page", currentPage_ } });
    }
}

void ProfilePhotosAlbumsViewController::reloadPressed()
{
    // Asks for the same page again.
    initialLoad();
}

void ProfilePhotosAlbumsViewController::pageChanged(PageTabStrip&, int page)
{
    // Stored first, because initialLoad reads currentPage_ when it builds the request.
    currentPage_ = page;
    initialLoad();
}

void ProfilePhotosAlbumsViewController::albumsReceived(const kit::Value& data)
{
    // A reply without an albums array gives an empty list, which the data source shows as its
    // empty notice.
    albumData_ = data["albums"].isArray() ? data["albums"] : kit::Value::array();
    totalAlbums_ = data["total_albums"].intValue();
    canAdd_ = data["can_add"].boolValue();
    // Albums deleted since may leave the page past the end: the last page
    // that is left loads instead, with its strip (whatever a plug-in sends
    // for a page that is not there).
    const int pages = PageTabStrip::pagesFor(totalAlbums_, perPage_);
    // If pagesFor gives 3 while the screen is on page 4, page 3 is asked for and the table is left
    // untouched until that reply arrives.
    if (currentPage_ > pages) {
        currentPage_ = pages;
        initialLoad();
        return;
    }
    // A strip appears only when the total is more than one page: 30 albums at 10 a page get one,
    // 10 at 10 do not. The strip is made once and rebuilt on every reply with the current page.
    if (totalAlbums_ > perPage_) {
        if (!headerBar_) {
            headerBar_ = PageTabStrip::initWithViewController(self());
            headerBar_->setPageDelegate(self());
        }
        headerBar_->buildPager(totalAlbums_, perPage_, currentPage_);
        tableView()->setTableHeaderView(headerBar_);
    } else if (headerBar_) {
        // Albums gone since: one page needs no strip.
        tableView()->setTableHeaderView(nullptr);
        headerBar_.reset();
    }
    // The button depends on canAdd_, which this reply may have changed.
    updateButtons();
    updateTableWithData();
}

void ProfilePhotosAlbumsViewController::updateTableWithData()
{
    // One row per album record, in the reply's order. Each reply installs a new data source in
    // place of the old one.
    std::vector<std::shared_ptr<kit::Object>> rows;
    for (const auto& record : albumData_.items())
        rows.push_back(ProfilePhotosAlbumsTableAlbumItem::itemWithRecord(record));
    setDataSource(std::make_shared<ProfilePhotosAlbumsTableDataSource>(std::move(rows)));
}

// ---- Buttons -------------------------------------------------------------------

void ProfilePhotosAlbumsViewController::updateButtons()
{
    auto profile = profileViewController();
    // Without a profile screen above this one, no button is set.
    if (!profile)
        return;
    std::shared_ptr<kit::BarButtonItem> button;
    // The action menu appears only when no userid is set and the reply allowed adding; every other
    // case gets a plain refresh button.
    if (!userID_ && canAdd_) {
        button = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action);
        button->setTarget(self(), &ProfilePhotosAlbumsViewController::multiButtonPressed);
    } else {
        button = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
        button->setTarget(self(), &ProfilePhotosAlbumsViewController::reloadPressed);
    }
    profile->navigationItem().setRightBarButtonItem(button);
}

void ProfilePhotosAlbumsViewController::multiButtonPressed(kit::BarButtonItem& sender)
{
    auto sheet = kit::ActionSheet::make("", self(), kit::localized("Cancel"), std::nullopt,
        { kit::localized("Refresh Page"), kit::localized("New Album") });
    // Kept weakly, so sheetEnded can re-enable the button if it still exists.
    sheetButton_ = std::static_pointer_cast<kit::BarButtonItem>(sender.shared_from_this());
    // On a tablet the sheet hangs from the button, which stays disabled until the sheet ends.
    if (kit::Device::current().isTablet()) {
        sender.setEnabled(false);
        sheet->showFromBarButtonItem(std::static_pointer_cast<kit::BarButtonItem>(sender.shared_from_this()), true);
        return;
    }
    auto profile = profileViewController();
    // Elsewhere the sheet shows over the profile screen's view (or this screen's view when there
    // is no profile), or over their tab bar controller's view when there is one.
    std::shared_ptr<kit::ViewController> host = profile ? std::static_pointer_cast<kit::ViewController>(profile) : selfController();
    if (auto tabs = host->tabBarController())
        host = tabs;
    sheet->showInView(host->view());
}

void ProfilePhotosAlbumsViewController::sheetEnded()
{
    if (auto button = sheetButton_.lock())
        button->setEnabled(true);
    sheetButton_.reset();
}

void ProfilePhotosAlbumsViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    // Keeps the screen alive while the chosen action runs.
    auto keep = self();
    sheetEnded();
    if (buttonIndex == sheet.cancelButtonIndex())
        return;
    // After cancel has been ruled out, 0 and 1 follow the order of the buttons given to make:
    // "Refresh Page", then "New Album".
    if (buttonIndex == 0)
        reloadPressed();
    else if (buttonIndex == 1)
        doNewAlbum();
}

void ProfilePhotosAlbumsViewController::actionSheetCancel(kit::ActionSheet&)
{
    sheetEnded();
}

void ProfilePhotosAlbumsViewController::doNewAlbum()
{
    auto alert = kit::AlertView::make(kit::localized("Enter New Album Name"), "", self(), kit::localized("Cancel"), { kit::localized("OK") });
    alert->setAlertViewStyle(kit::AlertView::Style::PlainTextInput);
    // The tag lets the alert callback tell this alert apart from others sent to the same delegate.
    alert->setTag(kNewAlbumAlertTag);
    alert->show();
}

void ProfilePhotosAlbumsViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    // Only the OK button of the new-album alert goes on; Cancel, or any other alert, is ignored.
    if (alert.tag() != kNewAlbumAlertTag || buttonIndex != alert.firstOtherButtonIndex())
        return;
    auto field = alert.textField();
    const std::string name = field ? field->text() : std::string();
    // An empty name, or no text field at all, sends nothing.
    if (name.empty())
        return;
    // The same album asked for again while it is being made is refused.
    if (replies_.sendCommand({ "create_album", name, "albums" }, CQFormDataRequest::forumRequestURL(), kCreateTag,
            { { "cmd", "create_album" }, { "title", name } }))
        showLoading(true);
}

// ---- Albums --------------------------------------------------------------------

// The album opens on the navigation of the tab, above the profile screen.
void ProfilePhotosAlbumsViewController::doShowAlbum(int albumID)
{
    auto profile = profileViewController();
    auto nav = profile ? profile->navigationController() : nullptr;
    // Without a profile screen or its navigation controller, the tap does nothing.
    if (!nav)
        return;
    auto album = ProfilePhotosPhotosViewController::initWithUserID(userID_, albumID);
    // The title is looked up among the loaded records by id; the first match ends the search.
    for (const auto& record : albumData_.items()) {
        if (record["albumid"].intValue() == albumID) {
            // An album without a title opens as "Untitled", not as nothing.
            if (!record["title"].isNil())
                album->setAlbumTitle(record["title"].stringValue());
            break;
        }
    }
    // If no record matches, the album still opens, but without a title set.
    nav->pushViewController(album, true);
}

}
