/*
 * Runs the composer's advanced screen: a grouped table of action rows (camera, photos, web link,
 * image link, location, delete post) followed by a section of picture attachments. Taps arrive
 * through rowTapped and lead to the picker, alerts, action sheets or a location search. Their
 * results become BBCode inserted into body_ at the saved cursor, after which the screen pops back
 * to the composer. Attachment items report through the delegate calls, which keep an uploading
 * count and an attached count; the uploading count decides whether a spinner replaces the back
 * button. attachments_ is shared with each item as a weak list, and the table is rebuilt from it
 * by updateTableWithData.
 */
#include "composer/CQMessageAdvancedController.h"

#include "composer/CQMessageAdvancedDataSource.h"
#include "composer/CQMessageAdvancedDelegate.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/ScaleAndRotateImage.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/TemporaryFile.h"
#include "kit/base/Text.h"
#include "kit/base/WallClock.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TableImageItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace cq {

namespace {

// The picture's own name, cleaned as a saved copy's is. A picture sent as
// another type than its name says keeps its whole name and gets the type's
// ("trunc.png" sent as JPEG goes as "trunc.png.jpg"): it says what the file
// is, and two pictures of one stem ("trunc.jpg", "trunc.png") keep apart.
std::string attachmentName(const std::string& fileName, bool png)
{
    // An empty stem gives an empty name, and attachPicture then keeps the temporary file's own
    // name for the upload.
    const std::string stem = kit::PhotoAlbum::fileStem(fileName);
    if (stem.empty())
        return {};
    const std::string base = std::filesystem::path(fileName).filename().string();
    const auto dot = base.rfind('.');
    // A name with no dot, or with only a leading dot (".hidden"), has no extension.
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot + 1);
    // An extension longer than five characters or with any non-alphanumeric character is dropped,
    // so "a.tar-gz" sent as JPEG gets only ".jpg" after the stem.
    if (extension.size() > 5
        || !std::all_of(extension.begin(), extension.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        extension.clear();
    const std::string lowered = kit::asciiLowercase(extension);
    // The type is compared case-insensitively but the spelling is kept: "IMG.JPEG" sent as JPEG
    // goes as the stem plus ".JPEG".
    const bool sameType = png ? lowered == "png" : lowered == "jpg" || lowered == "jpeg";
    if (sameType)
        return stem + "." + extension;
    return stem + (extension.empty() ? "" : "." + extension) + (png ? ".png" : ".jpg");
}


    std::shared_ptr<kit::TableImageItem> actionRow(const char* text, const char* image, int number)
    {
        auto row = kit::TableImageItem::make(kit::localized(text), image, "");
        // The number stored with the row is the one rowTapped dispatches on.
        row->setUserInfo(number);
        return row;
    }

    // Six decimals whatever the process's locale: a comma would break the address.
    std::string sixDecimals(double value)
    {
        std::array<char, 64> text {};
        // to_chars does not use the locale: 48.1 gives "48.100000". If the text does not fit the
        // buffer, the coordinate falls back to zero.
        auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
        return ec == std::errc() ? std::string(text.data(), end) : std::string("0.000000");
    }

    bool isTitled(const kit::ButtonPrompt& prompt, int index, const char* text)
    {
        // Buttons are matched by their localized titles rather than by index, because the set of
        // buttons varies: the attachment sheet may lack "Insert Inline".
        return prompt.buttonTitleAtIndex(index) == kit::localized(text);
    }

}

std::shared_ptr<CQMessageAdvancedController> CQMessageAdvancedController::make()
{
    auto screen = std::make_shared<CQMessageAdvancedController>();
    // The picker's delegate needs a shared pointer to the screen, which cannot be had inside the
    // constructor, so screens must be made through make().
    screen->picker_->setDelegate(std::static_pointer_cast<kit::ImagePickerControllerDelegate>(screen));
    return screen;
}

CQMessageAdvancedController::CQMessageAdvancedController()
    : TableViewController(kit::TableViewStyle::Grouped)
    , picker_(std::make_shared<kit::ImagePickerController>())
    , lm_(std::make_shared<kit::LocationManager>())
    , hud_(std::make_shared<kit::ProgressOverlay>())
{
    setTitle(kit::localized("Advanced Controls"));
    setVariableHeightRows(true);
}

CQMessageAdvancedController::~CQMessageAdvancedController()
{
    // The delegate is cleared before stopping, so a late location callback cannot reach a screen
    // that is being destroyed.
    lm_->setDelegate({});
    lm_->stopUpdatingLocation();
}

std::shared_ptr<CQMessageAdvancedController> CQMessageAdvancedController::self()
{
    return std::static_pointer_cast<CQMessageAdvancedController>(shared_from_this());
}

// ---- Body -----------------------------------------------------------------

void CQMessageAdvancedController::insertTextInBody(const std::string& text)
{
    // A negative saved location means no cursor is known.
    if (savedSelectionLocation_ < 0) {
        // Without a cursor the text goes at the end: the body is the user's work.
        body_ += text;
        return;
    }
    // An empty body takes the text whole and the cursor is reset to 0, so the line at the end
    // leaves it just after the text.
    if (body_.empty()) {
        body_ = text;
        savedSelectionLocation_ = 0;
        savedSelectionLength_ = 0;
    } else {
        // The saved location is a byte offset. It is moved to a UTF-8 boundary at or before it,
        // and the cursor is rebased there.
        const std::size_t at = kit::utf8BoundaryAtOrBefore(body_, static_cast<std::size_t>(savedSelectionLocation_));
        body_.insert(at, text);
        savedSelectionLocation_ = static_cast<int>(at);
    }
    // The cursor ends after the inserted text: location 3 plus 10 bytes gives 13. The selection
    // length is left as it was in the non-empty case.
    savedSelectionLocation_ += static_cast<int>(text.size());
}

std::vector<std::string> CQMessageAdvancedController::getAttachmentIDs() const
{
    std::vector<std::string> ids;
    // Items that are still uploading, or that failed, have no id text and are skipped; the ids
    // keep row order.
    for (const auto& item : *attachments_) {
        if (auto id = item->attachmentIDText()) {
            ids.push_back(*id);
        }
    }
    return ids;
}

std::string CQMessageAdvancedController::inlineAttachmentText(const std::string& attachmentID)
{
    const auto& hub = DataManager::sharedDataManager();
    const char* form = "\n\n[ATTACH]%@[/ATTACH]\n\n";
    // The forum type is checked first, so the full-inline option applies only to other forums: id
    // 42 on MyBB gives "\n\n[attachment=42]\n\n", and elsewhere with the option
    // "[ATTACH=full]42[/ATTACH]".
    if (hub.isIPB()) {
        form = "\n\n[attachment=%@::]\n\n";
    } else if (hub.isMYBB()) {
        form = "\n\n[attachment=%@]\n\n";
    } else if (hub.options().has("CQ_FULL_INLINE_ATTACH")) {
        form = "\n\n[ATTACH=full]%@[/ATTACH]\n\n";
    }
    return kit::format(form, { kit::arg(attachmentID) });
}

std::string CQMessageAdvancedController::staticMapURL(double latitude, double longitude)
{
    const std::string lat = sixDecimals(latitude);
    const std::string lon = sixDecimals(longitude);
    // The coordinates appear twice, as the map's centre and as its marker: 1.5, 2 give
    // "center=1.500000,2.000000" and the same marker.
    return BuildSettings::current().staticMapURL + "/maps/api/staticmap?center=" + lat + "," + lon
        + "&zoom=14&markers=" + lat + "," + lon + "&size=400x300&sensor=true";
}

// ---- Rows -----------------------------------------------------------------

bool CQMessageAdvancedController::attachingAllowed() const
{
    // Any value of the option hides the rows, false included.
    return canAttach_ && !DataManager::sharedDataManager().options().has("CQ_HIDE_ATTACHMENT_BUTTON");
}

void CQMessageAdvancedController::updateTableWithData()
{
    kit::TableSectionedDataSource::Section actions;
    // The camera and photos rows appear only when attaching is allowed and the device offers that
    // source. The location row needs location services, and the delete row needs canDelete_.
    const bool attaching = attachingAllowed();
    if (attaching && kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerController::SourceType::Camera)) {
        actions.push_back(actionRow("Attach From Camera", "bundle://Camera.png", kAttachCamera));
    }
    if (attaching && kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerController::SourceType::PhotoLibrary)) {
        actions.push_back(actionRow("Attach From Photos", "bundle://FilmRoll.png", kAttachPhotos));
    }
    actions.push_back(actionRow("Web Link", "bundle://Network.png", kWebLink));
    actions.push_back(actionRow("Image Link", "bundle://Network.png", kImageLink));
    if (kit::LocationManager::locationServicesEnabled()) {
        actions.push_back(actionRow("Post My Location", "bundle://Map.png", kPostLocation));
    }
    if (canDelete_) {
        actions.push_back(actionRow("Delete Post", "bundle://Delete.png", kDeletePost));
    }

    // A fresh data source is built on each call. The attachment section is section 1 and exists
    // only while the list is non-empty; attachmentItemDidError relies on that.
    auto source = std::make_shared<CQMessageAdvancedDataSource>();
    source->addSection("", std::move(actions));
    if (!attachments_->empty()) {
        source->addSection(kit::localized("Image Attachments"),
            kit::TableSectionedDataSource::Section(attachments_->begin(), attachments_->end()));
    }
    setDataSource(source);
}

std::shared_ptr<kit::TableViewDelegate> CQMessageAdvancedController::createDelegate()
{
    return std::make_shared<CQMessageAdvancedDelegate>(self());
}

void CQMessageAdvancedController::rowTapped(int number, kit::Rect rowRect)
{
    switch (number) {
    case kAttachCamera:
        doAttachCamera(rowRect);
        break;
    case kAttachPhotos:
        doAttachPhotos(rowRect);
        break;
    case kPostLocation:
        doPostLocation();
        break;
    case kWebLink:
        doLink(true);
        break;
    case kImageLink:
        doLink(false);
        break;
    case kDeletePost:
        doDeletePost();
        break;
    // Numbers without a case are ignored.
    default:
        break;
    }
}

void CQMessageAdvancedController::returnToComposer()
{
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

// ---- Appearing ------------------------------------------------------------

void CQMessageAdvancedController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // The left slot starts empty, so updateUploadActivityIndicator can tell whether its spinner is
    // already there.
    navigationItem().setLeftBarButtonItem(nullptr);
    // The overlay covers the whole view; rotation re-sizes it to the new bounds.
    hud_->setFrame(view()->bounds());
    view()->addSubview(hud_);
}

void CQMessageAdvancedController::viewWillAppear(bool animated)
{
    // The rows are rebuilt before each appearance, so changes to attachments or settings made
    // meanwhile show.
    updateTableWithData();
    TableViewController::viewWillAppear(animated);
}

void CQMessageAdvancedController::viewWillDisappear(bool animated)
{
    // A search left running would keep the service on and the overlay up
    // for a screen nobody sees.
    if (lm_->isUpdatingLocation()) {
        endLocationSearch();
    }
    TableViewController::viewWillDisappear(animated);
}

bool CQMessageAdvancedController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void CQMessageAdvancedController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    TableViewController::didRotateFromInterfaceOrientation(from);
    if (isViewLoaded()) {
        hud_->setFrame(view()->bounds());
    }
    reload();
}

// ---- Uploads --------------------------------------------------------------

void CQMessageAdvancedController::updateUploadActivityIndicator()
{
    auto& item = navigationItem();
    if (numUploadingAttachments_ > 0) {
        // The spinner takes the back button's place: the screen cannot be
        // left while a picture is on its way.
        if (!item.leftBarButtonItem()) {
            // A spinner is made only when the slot is empty, so further uploads keep the one
            // already shown.
            spinner_ = std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::White, "");
            spinner_->setFrame({ 0, 0, 20, 20 });
            item.setLeftBarButtonItem(kit::BarButtonItem::withCustomView(spinner_));
        }
        return;
    }
    // At zero uploads the slot is cleared and the back button returns.
    item.setLeftBarButtonItem(nullptr);
    spinner_.reset();
}

void CQMessageAdvancedController::attachmentItemDidStartUpload(CQAttachmentItem&)
{
    // A start adds one to the uploading count; a finish moves one from uploading to attached. Both
    // counts are clamped at zero, so an extra report cannot drive them negative.
    ++numUploadingAttachments_;
    updateUploadActivityIndicator();
}

void CQMessageAdvancedController::attachmentItemDidFinishUpload(CQAttachmentItem&)
{
    numUploadingAttachments_ = std::max(numUploadingAttachments_ - 1, 0);
    ++numAttachments_;
    updateUploadActivityIndicator();
}

void CQMessageAdvancedController::attachmentItemDidDelete(CQAttachmentItem&, bool duringUpload)
{
    // A cancelled upload lowers the uploading count; a picture deleted on the server lowers the
    // attached count.
    if (duringUpload) {
        numUploadingAttachments_ = std::max(numUploadingAttachments_ - 1, 0);
    } else {
        numAttachments_ = std::max(numAttachments_ - 1, 0);
    }
    updateUploadActivityIndicator();
}

void CQMessageAdvancedController::attachmentItemDidError(CQAttachmentItem& item)
{
    // keep holds the screen while the list and table change during the call.
    auto keep = self();
    // The item is found by identity; an item no longer in the list is ignored, so a repeated
    // report changes nothing.
    auto found = std::find_if(attachments_->begin(), attachments_->end(), [&](const auto& a) { return a.get() == &item; });
    if (found == attachments_->end()) {
        return;
    }
    // The list index serves as the table row because section 1 is built from the list in the same
    // order.
    const int row = static_cast<int>(found - attachments_->begin());
    // holdItem keeps the item alive after the erase, since the caller's reference points into it.
    auto holdItem = *found;
    attachments_->erase(found);
    auto source = std::dynamic_pointer_cast<CQMessageAdvancedDataSource>(dataSource());
    // The table is edited only when the attachment section exists. Its rows are first removed from
    // the source so the data matches deleteRows, and the section goes too when its last row does.
    if (isViewLoaded() && source && source->items().size() > 1) {
        auto table = tableView();
        auto& rows = source->items()[1];
        std::erase_if(rows, [&](const auto& object) { return object.get() == &item; });
        table->beginUpdates();
        table->deleteRowsAtIndexPaths({ kit::IndexPath { 1, row } }, kit::TableViewRowAnimation::Left);
        if (rows.empty()) {
            source->items().pop_back();
            source->sections().pop_back();
            table->deleteSections({ 1 }, kit::TableViewRowAnimation::Left);
        }
        table->endUpdates();
    }
    // A failed upload ends an upload, so only the uploading count drops.
    numUploadingAttachments_ = std::max(numUploadingAttachments_ - 1, 0);
    updateUploadActivityIndicator();
}

void CQMessageAdvancedController::removeAttachment(const CQAttachmentItem& item)
{
    // Only the list changes here; the caller rebuilds the table.
    std::erase_if(*attachments_, [&](const auto& a) { return a.get() == &item; });
}

// ---- Pictures -------------------------------------------------------------

void CQMessageAdvancedController::doAttachCamera(kit::Rect rowRect)
{
    picker_->setSourceType(kit::ImagePickerController::SourceType::Camera);
    showPicker(rowRect);
}

void CQMessageAdvancedController::doAttachPhotos(kit::Rect rowRect)
{
    picker_->setSourceType(kit::ImagePickerController::SourceType::PhotoLibrary);
    showPicker(rowRect);
}

void CQMessageAdvancedController::showPicker(kit::Rect rowRect)
{
    if (!kit::Device::current().isTablet()) {
        presentModalViewController(picker_, true);
        return;
    }
    const double scrolled = isViewLoaded() ? tableView()->contentOffset().y : 0;
    // On tablets the popover points at the row's place on screen. Example: a row at y 300 with the
    // table scrolled by 100 is anchored at 180.
    rowRect.y -= 20 + scrolled;
    popover_ = kit::Popover::make(picker_);
    popover_->presentFromRect(rowRect, view(), true);
}

void CQMessageAdvancedController::closePicker()
{
    if (kit::Device::current().isTablet()) {
        if (popover_) {
            popover_->dismiss(true);
        }
        return;
    }
    // The modal is dismissed only when it is the picker, so another presented screen is not closed
    // by mistake.
    if (modalViewController() == picker_) {
        dismissModalViewController(true);
    }
}

void CQMessageAdvancedController::imagePickerControllerDidCancel(kit::ImagePickerController&)
{
    closePicker();
}

void CQMessageAdvancedController::imagePickerController(kit::ImagePickerController&, const kit::ImagePickerResult& info)
{
    // keep holds the screen while the picker closes and the picture is attached.
    auto keep = self();
    closePicker();
    attachPicture(info.originalImage, info.fileName);
}

bool CQMessageAdvancedController::attachPicture(const kit::Image& picture, const std::string& fileName)
{
    const auto& hub = DataManager::sharedDataManager();
    // The quality setting caps the picture's size. Type 2 selects PNG; any other value gives JPEG
    // at full quality.
    const kit::Image scaled = scaleAndRotateImage(picture, imageQualityMaxSide(hub.pImageAttachmentQuality()));
    const bool png = hub.pImageAttachmentType() == 2;
    // Encoding keeps no metadata: the camera's position never leaves the device.
    const std::optional<kit::Bytes> bytes = png ? scaled.pngData() : scaled.jpegData(1.0);
    std::shared_ptr<kit::TemporaryFile> file;
    if (bytes) {
        file = kit::TemporaryFile::write(*bytes, "image-", png ? ".png" : ".jpg");
    }
    // If encoding or writing the file failed, the user gets an alert and no item is added.
    if (!file) {
        kit::Log::error("A picture could not be prepared for upload.");
        kit::AlertView::make(kit::localized("Error"), kit::localized("The picture could not be prepared for upload."), {},
            kit::localized("OK"))->show();
        return false;
    }
    auto item = CQAttachmentItem::itemWithImage(scaled, std::move(file), forumID_, threadID_, postStartTime_);
    // The forum shows the picture by the name it was attached under; the
    // temporary file's name says nothing.
    if (std::string name = attachmentName(fileName, png); !name.empty())
        item->setFileName(std::move(name));
    // The delegate is set before startUpload so the start reaches attachmentItemDidStartUpload and
    // is counted.
    item->setDelegate(std::static_pointer_cast<CQAttachmentItemDelegate>(self()));
    // The item joins the list before its upload starts, so the list it is given already holds it;
    // the row itself appears with the rebuild below.
    attachments_->push_back(item);
    item->setAttachments(std::weak_ptr<const CQAttachmentList>(attachments_));
    item->startUpload();
    updateUploadActivityIndicator();
    updateTableWithData();
    return true;
}

void CQMessageAdvancedController::doAttachmentTapped(const std::shared_ptr<CQAttachmentItem>& item, const kit::IndexPath& indexPath)
{
    tappedAttachment_ = item;
    tappedIndex_ = indexPath.row;
    std::vector<std::string> buttons;
    // An attachment without an id has nothing to insert.
    if (!item->isUploading() && !DataManager::sharedDataManager().isPHPBB() && item->attachmentIDText()) {
        buttons.push_back(kit::localized("Insert Inline"));
    }
    buttons.push_back(kit::localized("Delete"));
    auto sheet = kit::ActionSheet::make("", std::static_pointer_cast<kit::ActionSheetDelegate>(self()),
        kit::localized("Cancel"), std::nullopt, std::move(buttons));
    sheet->setStyle(kit::ActionSheet::Style::Default);
    sheet->setTag(kAttachmentSheetTag);
    if (!kit::Device::current().isTablet()) {
        sheet->showInView(view());
        return;
    }
    kit::Rect rect = tableView()->rectForRowAtIndexPath(indexPath);
    // On tablets the sheet points at the row, shifted down by 40 and up by the scroll offset.
    rect.y += 40 - tableView()->contentOffset().y;
    sheet->showFromRect(rect, view(), true);
}

void CQMessageAdvancedController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex)
{
    if (sheet.tag() != kAttachmentSheetTag) {
        return;
    }
    auto keep = self();
    // The row is found again by identity: an upload that failed meanwhile
    // may have removed rows above it, or the item itself.
    auto item = tappedAttachment_.lock();
    // The weak reference is cleared before use, so one tap acts at most once and an item destroyed
    // meanwhile does nothing.
    tappedAttachment_.reset();
    if (!item) {
        return;
    }
    if (isTitled(sheet, buttonIndex, "Insert Inline")) {
        if (auto id = item->attachmentIDText()) {
            insertTextInBody(inlineAttachmentText(*id));
            returnToComposer();
        }
    } else if (isTitled(sheet, buttonIndex, "Delete")) {
        // Only when doDelete reports the item gone is it taken out of the list and the table
        // rebuilt; otherwise the row stays.
        if (item->doDelete()) {
            removeAttachment(*item);
            updateTableWithData();
        }
    }
}

// ---- Links and deleting the post ------------------------------------------

void CQMessageAdvancedController::doLink(bool webLink)
{
    auto alert = kit::AlertView::make(kit::localized(webLink ? "Enter URL To Link" : "Enter Image URL"), "",
        std::static_pointer_cast<kit::AlertViewDelegate>(self()), kit::localized("Cancel"), { kit::localized("OK") });
    alert->setAlertViewStyle(kit::AlertView::Style::PlainTextInput);
    alert->setTag(webLink ? kWebLinkAlertTag : kImageLinkAlertTag);
    alert->show();
}

void CQMessageAdvancedController::doDeletePost()
{
    auto alert = kit::AlertView::make("", kit::localized("Are you sure you wish to delete this post?"),
        std::static_pointer_cast<kit::AlertViewDelegate>(self()), kit::localized("No"), { kit::localized("Yes") });
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void CQMessageAdvancedController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    auto keep = self();
    if (alert.tag() == kWebLinkAlertTag || alert.tag() == kImageLinkAlertTag) {
        if (!isTitled(alert, buttonIndex, "OK")) {
            return;
        }
        // A missing text field or empty text inserts nothing and leaves the screen open.
        const std::string url = alert.textField() ? alert.textField()->text() : std::string();
        if (url.empty()) {
            return;
        }
        // The text is wrapped as given: "abc" becomes "[URL]abc[/URL]" for a web link or
        // "[IMG]abc[/IMG]" for an image.
        insertTextInBody(kit::format(alert.tag() == kWebLinkAlertTag ? "[URL]%@[/URL]" : "[IMG]%@[/IMG]", { kit::arg(url) }));
        returnToComposer();
        return;
    }
    if (alert.tag() == kDeleteAlertTag && isTitled(alert, buttonIndex, "Yes")) {
        // The delegate gets an empty reason; the screen pops back whether or not a delegate is
        // set.
        if (auto d = delegate_.lock()) {
            d->deletePost(*this, "");
        }
        returnToComposer();
    }
}

// ---- Location -------------------------------------------------------------

void CQMessageAdvancedController::doPostLocation()
{
    // The back button stays hidden for the whole search; endLocationSearch gives it back.
    navigationItem().setHidesBackButton(true, true);
    hud_->setText(kit::localized("Finding Location..."));
    hud_->show(true);
    // Each search counts its fixes from zero.
    attempts_ = 0;
    lm_->setDelegate(std::static_pointer_cast<kit::LocationManagerDelegate>(self()));
    lm_->setDesiredAccuracy(kit::LocationManager::kAccuracyBest);
    lm_->setDistanceFilter(kit::LocationManager::kDistanceFilterNone);
    lm_->startUpdatingLocation();
    // The service may never send a fix good enough (or any at all); the
    // back button is hidden meanwhile, so the search must end by itself.
    std::weak_ptr<CQMessageAdvancedController> weak = self();
    // The timer holds only a weak pointer, so a closed screen is not kept alive; endLocationSearch
    // cancels it.
    locationTimeout_ = kit::RunLoop::main().after(kLocationTimeout, [weak] {
        if (auto screen = weak.lock()) {
            screen->locationTimedOut();
        }
    });
}

bool CQMessageAdvancedController::isFixGoodEnough(const kit::Location& fix, const std::optional<kit::Location>& previous,
    int attempts, double now)
{
    // A negative accuracy marks an invalid fix: its position means nothing.
    if (fix.horizontalAccuracy < 0) {
        return false;
    }
    // The age is whole seconds truncated toward zero, so a fix 4.9 seconds old gives -4 and still
    // counts as fresh.
    const double age = std::trunc(fix.timestamp - now);
    const bool fresh = std::abs(age) <= 4;
    // The first fix has nothing to be better than.
    const bool better = previous && previous->horizontalAccuracy >= 0
        && previous->horizontalAccuracy - fix.horizontalAccuracy > 10;
    // A fresh fix is taken once more than three have arrived, or when it beats the previous valid
    // fix's accuracy by more than 10. Any valid fix under 50 is taken whatever its age. Example:
    // previous 80, new 65, fresh: 15 better, accepted.
    if (fresh && (attempts > 3 || better)) {
        return true;
    }
    return fix.horizontalAccuracy < 50;
}

void CQMessageAdvancedController::endLocationSearch()
{
    // The timer is cancelled first, so it cannot fire after the search has ended some other way.
    locationTimeout_.cancel();
    lm_->stopUpdatingLocation();
    hud_->hide(true);
    navigationItem().setHidesBackButton(false, true);
}

void CQMessageAdvancedController::locationManagerDidUpdateToLocation(kit::LocationManager&, const kit::Location& newLocation,
    const std::optional<kit::Location>& oldLocation)
{
    // The count rises before the test, so the fourth fix is the first that freshness alone can
    // pass.
    ++attempts_;
    if (!isFixGoodEnough(newLocation, oldLocation, attempts_, kit::wallClockNow())) {
        return;
    }
    auto keep = self();
    attempts_ = 0;
    // The search ends before the text goes in and the screen pops, so no further fix can insert a
    // second map.
    endLocationSearch();
    insertTextInBody("\n\n[IMG]" + staticMapURL(newLocation.latitude, newLocation.longitude) + "[/IMG]\n\n");
    returnToComposer();
}

void CQMessageAdvancedController::locationManagerDidFailWithError(kit::LocationManager&, const std::string& description)
{
    kit::Log::warning("Location failed: " + description);
    // A failure ends the search the same way the timeout does, with the same alert.
    endLocationSearch();
    kit::AlertView::make(kit::localized("Error"), kit::localized("Error obtaining location"), {}, kit::localized("OK"))->show();
}

void CQMessageAdvancedController::locationTimedOut()
{
    // The search ends here even if no fix was good enough or none arrived at all.
    kit::Log::warning("Location search gave up: no usable fix came in time.");
    endLocationSearch();
    kit::AlertView::make(kit::localized("Error"), kit::localized("Error obtaining location"), {}, kit::localized("OK"))->show();
}

}
