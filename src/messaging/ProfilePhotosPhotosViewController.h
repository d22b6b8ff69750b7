#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/image/Image.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/ThumbsViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class CQFormDataRequest;

// One photo album as a grid of thumbnails; a tap pages through the photos.
// Where the album's owner may add photos, the Add button picks a picture,
// previews it with a caption and uploads it.
class ProfilePhotosPhotosViewController : public kit::ThumbsViewController,
                                          public kit::ActionSheetDelegate,
                                          public kit::ImagePickerControllerDelegate,
                                          public kit::PopoverDelegate {
public:
    static constexpr int kPhotosTag = 0;
    static constexpr int kUploadTag = 1;

    ProfilePhotosPhotosViewController(std::optional<std::string> userID, int albumID);
    ~ProfilePhotosPhotosViewController() override;
    static std::shared_ptr<ProfilePhotosPhotosViewController> initWithUserID(std::optional<std::string> userID, int albumID);

    const std::optional<std::string>& userID() const { return userID_; }
    int albumID() const { return albumID_; }
    const std::optional<std::string>& albumTitle() const { return albumTitle_; }
    void setAlbumTitle(std::optional<std::string> title) { albumTitle_ = std::move(title); }
    const kit::Value& photoData() const { return photoData_; }
    bool canAddPhoto() const { return canAddPhoto_; }
    const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }

    void initialLoad();
    void reloadPressed();
    void updateWithData();
    void doAddPhoto(kit::BarButtonItem& sender);
    // The preview's Upload: resized by the image-quality preference, sent
    // with its caption.
    void doImageUpload(const kit::Image& image, const std::string& caption);

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;
    void imagePickerController(kit::ImagePickerController& picker, const kit::ImagePickerResult& info) override;
    void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(kit::Popover& popover) override;

    std::string typeName() const override { return "ProfilePhotosPhotosViewController"; }

private:
    ReplyHandler::Handling handling();
    std::shared_ptr<ProfilePhotosPhotosViewController> self();
    // Bar buttons and the back button while a sheet or picker is up.
    void lockBar(bool locked);
    void closePicker(kit::ImagePickerController& picker, bool animated);

    std::optional<std::string> userID_;
    int albumID_;
    std::optional<std::string> albumTitle_;
    kit::Value photoData_ = kit::Value::array();
    bool canAddPhoto_ = false;
    // The file the picture being added came from: the forum keeps its name.
    std::string pickedName_;
    std::shared_ptr<kit::Popover> popover_;
    std::shared_ptr<kit::ProgressOverlay> hud_;
    // What the sheet's buttons stand for, by index.
    std::vector<kit::ImagePickerController::SourceType> sheetSources_;
    ReplyHandler replies_;
};

}
