/*
 * Shows one album's photos as thumbnails, and lets the user add a photo when the server's reply
 * allows it. viewDidLoad creates the progress overlay and sends the first load. The reply
 * handler's success callback stores the photos array and the can_add_photo flag, then
 * updateWithData rebuilds the photo source and the Add button. Adding a photo is a chain:
 * doAddPhoto offers the available picture sources in a sheet, and the chosen source opens a
 * picker, in a popover on tablets and modally otherwise. The picked picture goes to a preview
 * screen, whose Upload calls doImageUpload, and a successful upload reloads the album. lockBar
 * disables the bar while a sheet or popover is up, and closePicker releases it.
 */
#include "messaging/ProfilePhotosPhotosViewController.h"

#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/MockPhoto.h"
#include "core/MockPhotoSource.h"
#include "core/PictureUpload.h"
#include "core/ScaleAndRotateImage.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/StyleSheet.h"
#include "messaging/ProfilePhotosPhotosPreviewViewController.h"

namespace cq {

// replies_ gets its callbacks from handling(). Those callbacks capture this.
ProfilePhotosPhotosViewController::ProfilePhotosPhotosViewController(std::optional<std::string> userID, int albumID)
    : userID_(std::move(userID))
    , albumID_(albumID)
    , replies_(handling())
{
}

ProfilePhotosPhotosViewController::~ProfilePhotosPhotosViewController() = default;

std::shared_ptr<ProfilePhotosPhotosViewController> ProfilePhotosPhotosViewController::initWithUserID(std::optional<std::string> userID, int albumID)
{
    return std::make_shared<ProfilePhotosPhotosViewController>(std::move(userID), albumID);
}

std::shared_ptr<ProfilePhotosPhotosViewController> ProfilePhotosPhotosViewController::self()
{
    return std::static_pointer_cast<ProfilePhotosPhotosViewController>(selfController());
}

ReplyHandler::Handling ProfilePhotosPhotosViewController::handling()
{
    ReplyHandler::Handling h;
    // A command that may have been done, or that ended after the screen
    // that sent it went, shows in the list loaded again.
    h.reloadList = [this](const std::string&, const std::string&) { reloadPressed(); };
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.postsCounts = true;
    // Hides the overlay only if viewDidLoad has created one.
    h.hideLoading = [this] {
        if (hud_)
            hud_->hide(true);
    };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        auto keep = self();
        // The reply is routed by the request's mode tag. If the photos reply carries no array, the
        // photos are set to an empty array, which shows an empty grid. A finished upload only
        // triggers a fresh load.
        if (request.mode() == kPhotosTag) {
            const auto& data = reply["data"];
            photoData_ = data["photos"].isArray() ? data["photos"] : kit::Value::array();
            canAddPhoto_ = data["can_add_photo"].boolValue();
            updateWithData();
        } else if (request.mode() == kUploadTag) {
            reloadPressed();
        }
    };
    return h;
}

void ProfilePhotosPhotosViewController::viewDidLoad()
{
    kit::ThumbsViewController::viewDidLoad();
    view()->setBackgroundColor(kit::StyleSheet::global()->tablePlainBackgroundColor());
    // The overlay is created before the first load, so the load's hideLoading has an overlay to
    // hide.
    hud_ = kit::ProgressOverlay::over(view());
    initialLoad();
}

bool ProfilePhotosPhotosViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void ProfilePhotosPhotosViewController::initialLoad()
{
    // The album asked for anew (after an upload) replaces a load on its
    // way (the reply handler's rule), whose late reply would show the
    // photos from before.
    if (userID_) {
        // Both branches use the key "photos <albumID>", for example "photos 7" for album 7. The
        // upload command names that same key. Without a user ID the request carries no userid
        // field.
        replies_.sendList("photos " + std::to_string(albumID_), CQFormDataRequest::forumRequestURL(), kPhotosTag,
            { { "cmd", "get_photos" }, { "userid", *userID_ }, { "albumid", albumID_ } });
    } else {
        replies_.sendList("photos " + std::to_string(albumID_), CQFormDataRequest::forumRequestURL(), kPhotosTag,
            { { "cmd", "get_photos" }, { "albumid", albumID_ } });
    }
}

void ProfilePhotosPhotosViewController::reloadPressed()
{
    initialLoad();
}

void ProfilePhotosPhotosViewController::updateWithData()
{
    std::vector<std::shared_ptr<MockPhoto>> photos;
    // Each record becomes a photo built from photo_url, thumb_url and caption, with a zero size.
    for (const auto& record : photoData_.items())
        photos.push_back(std::make_shared<MockPhoto>(record["photo_url"].stringValue(), record["thumb_url"].stringValue(),
            kit::Size { 0, 0 }, record["caption"].stringValue()));
    // With no album title set, the source is titled with the localized "Untitled".
    setPhotoSource(MockPhotoSource::initWithType(MockPhotoSource::TypeNormal, albumTitle_.value_or(kit::localized("Untitled")), std::move(photos)));
    // The Add button follows the server's flag on every load. A reload that no longer allows
    // adding removes the button.
    if (canAddPhoto_) {
        auto add = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Add);
        add->setTarget(self(), &ProfilePhotosPhotosViewController::doAddPhoto);
        navigationItem().setRightBarButtonItem(add);
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
}

// ---- Adding a photo --------------------------------------------------------------

void ProfilePhotosPhotosViewController::lockBar(bool locked)
{
    for (const auto& item : { navigationItem().leftBarButtonItem(), navigationItem().rightBarButtonItem() })
        if (item)
            item->setEnabled(!locked);
    // The back button is hidden too, so the user cannot leave while a sheet or picker is up.
    navigationItem().setHidesBackButton(locked, true);
}

void ProfilePhotosPhotosViewController::doAddPhoto(kit::BarButtonItem& sender)
{
    // The bar stays locked until one of the two sheet callbacks unlocks it.
    lockBar(true);
    // sheetSources_ is rebuilt on each tap, in the same order as the buttons. With both sources
    // available, index 0 is the camera and index 1 the library. With only the library available,
    // index 0 is the library.
    sheetSources_.clear();
    std::vector<std::string> buttons;
    if (kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerController::SourceType::Camera)) {
        buttons.push_back(kit::localized("From Camera"));
        sheetSources_.push_back(kit::ImagePickerController::SourceType::Camera);
    }
    if (kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerController::SourceType::PhotoLibrary)) {
        buttons.push_back(kit::localized("From Photos"));
        sheetSources_.push_back(kit::ImagePickerController::SourceType::PhotoLibrary);
    }
    auto sheet = kit::ActionSheet::make(kit::localized("Upload a New Photo ..."), self(), kit::localized("Cancel"), std::nullopt, buttons);
    // On a tablet the sheet is anchored to the button that was tapped. Otherwise it covers this
    // view.
    if (kit::Device::current().isTablet())
        sheet->showFromBarButtonItem(std::static_pointer_cast<kit::BarButtonItem>(sender.shared_from_this()), true);
    else
        sheet->showInView(view());
}

void ProfilePhotosPhotosViewController::actionSheetCancel(kit::ActionSheet&)
{
    lockBar(false);
}

void ProfilePhotosPhotosViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet&, int buttonIndex)
{
    lockBar(false);
    // An index with no source behind it ends here, with the bar already unlocked.
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(sheetSources_.size()))
        return;
    auto picker = std::make_shared<kit::ImagePickerController>();
    picker->setSourceType(sheetSources_[static_cast<std::size_t>(buttonIndex)]);
    picker->setAllowsEditing(false);
    picker->setDelegate(self());
    // On a tablet the bar is locked again while the popover is anchored to the right bar button.
    // closePicker or popoverControllerDidDismissPopover unlocks it.
    if (kit::Device::current().isTablet()) {
        lockBar(true);
        popover_ = kit::Popover::make(picker);
        popover_->setDelegate(self());
        popover_->presentFromBarButtonItem(navigationItem().rightBarButtonItem(), true);
    } else {
        presentModalViewController(picker, true);
    }
}

void ProfilePhotosPhotosViewController::closePicker(kit::ImagePickerController& picker, bool animated)
{
    lockBar(false);
    // A stored popover means the picker was shown in it. Otherwise the picker was presented
    // modally and dismisses itself.
    if (popover_) {
        popover_->dismiss(animated);
        popover_.reset();
    } else {
        picker.dismissModalViewController(animated);
    }
}

void ProfilePhotosPhotosViewController::imagePickerControllerDidCancel(kit::ImagePickerController& picker)
{
    auto keep = self();
    closePicker(picker, true);
}

void ProfilePhotosPhotosViewController::popoverControllerDidDismissPopover(kit::Popover&)
{
    lockBar(false);
    popover_.reset();
}

void ProfilePhotosPhotosViewController::imagePickerController(kit::ImagePickerController& picker, const kit::ImagePickerResult& info)
{
    auto keep = self();
    // The picker closes without animation, and the preview is then presented without animation, so
    // the two transitions do not overlap.
    closePicker(picker, false);
    // The picked file's name is kept for the upload's file name.
    pickedName_ = info.fileName;
    auto preview = std::make_shared<ProfilePhotosPhotosPreviewViewController>();
    // The preview holds this screen weakly and calls doImageUpload on it when Upload is tapped.
    preview->setProfilePhotosPhotosViewController(keep);
    preview->setImage(info.originalImage);
    presentModalViewController(preview, false);
}

void ProfilePhotosPhotosViewController::doImageUpload(const kit::Image& image, const std::string& caption)
{
    if (hud_) {
        hud_->setText(kit::localized("Resizing and Uploading..."));
        hud_->show(true);
    }
    // The image-quality preference sets the longest side. The picture is scaled and rotated to fit
    // that side before it is encoded as PNG.
    const int side = imageQualityMaxSide(DataManager::sharedDataManager().pImageAttachmentQuality());
    auto request = PictureUpload::pngRequest(CQFormDataRequest::forumRequestURL(), kUploadTag, scaleAndRotateImage(image, side), "photo",
        pickedName_);
    // If no request can be built, the overlay is hidden and an error alert is shown, and nothing
    // is sent.
    if (!request) {
        if (hud_)
            hud_->hide(true);
        kit::AlertView::make(kit::localized("Error"), kit::localized("The picture could not be prepared for upload."), {},
            kit::localized("OK"))
            ->show();
        return;
    }
    request->setPostValue("cmd", "upload_photo");
    request->setPostValue("albumid", albumID_);
    request->setPostValue("caption", caption);
    // One upload into the album at a time.
    if (!replies_.sendCommand({ "upload_photo", std::to_string(albumID_), {}, "photos " + std::to_string(albumID_) }, std::move(request)) && hud_)
        hud_->hide(true);
}

}
