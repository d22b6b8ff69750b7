#pragma once

#include "composer/CQAttachmentItem.h"

#include "kit/base/RunLoop.h"
#include "kit/services/LocationManager.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/Popover.h"
#include "kit/ui/TableViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class ActivityLabel;
class ProgressOverlay;
}

namespace cq {

class CQMessageAdvancedController;

class CQMessageAdvancedControllerDelegate {
public:
    virtual ~CQMessageAdvancedControllerDelegate() = default;
    // The user confirmed "Delete Post"; the text is empty.
    virtual void deletePost(CQMessageAdvancedController& advanced, const std::string& message) = 0;
};

// "Advanced Controls", pushed by the composer: attach pictures (uploaded at
// once), insert a web link, an image link, a map of the user's position or
// an uploaded picture inline, and delete the post being edited. It works on
// a copy of the body and the cursor that the composer hands it and takes
// back when it appears again; each insertion lands at the cursor and
// returns to the composer.
class CQMessageAdvancedController : public kit::TableViewController,
                                    public CQAttachmentItemDelegate,
                                    public kit::ImagePickerControllerDelegate,
                                    public kit::ActionSheetDelegate,
                                    public kit::AlertViewDelegate,
                                    public kit::LocationManagerDelegate {
public:
    // The numbers of the rows of the first section, kept as their user info.
    enum Row : int { kAttachCamera = 0, kAttachPhotos = 1, kPostLocation = 2, kWebLink = 3, kImageLink = 4, kDeletePost = 5 };
    // Alert and sheet tags.
    static constexpr int kAttachmentSheetTag = 0;
    static constexpr int kWebLinkAlertTag = 1;
    static constexpr int kImageLinkAlertTag = 2;
    static constexpr int kDeleteAlertTag = 3;
    // Seconds "Post My Location" waits for a usable fix before it gives up.
    static constexpr double kLocationTimeout = 30;

    static std::shared_ptr<CQMessageAdvancedController> make();
    CQMessageAdvancedController();
    ~CQMessageAdvancedController() override;

    // Set by the composer before the push.
    std::optional<std::int64_t> forumID() const { return forumID_; }
    void setForumID(std::optional<std::int64_t> id) { forumID_ = id; }
    std::optional<std::int64_t> threadID() const { return threadID_; }
    void setThreadID(std::optional<std::int64_t> id) { threadID_ = id; }
    std::int64_t postStartTime() const { return postStartTime_; }
    void setPostStartTime(std::int64_t stamp) { postStartTime_ = stamp; }
    bool canAttach() const { return canAttach_; }
    void setCanAttach(bool on) { canAttach_ = on; }
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool on) { canDelete_ = on; }
    std::weak_ptr<CQMessageAdvancedControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<CQMessageAdvancedControllerDelegate> d) { delegate_ = std::move(d); }

    // The working copy of the body and its cursor (byte offsets; -1 and -1
    // for none), read back by the composer.
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    int savedSelectionLocation() const { return savedSelectionLocation_; }
    void setSavedSelectionLocation(int location) { savedSelectionLocation_ = location; }
    int savedSelectionLength() const { return savedSelectionLength_; }
    void setSavedSelectionLength(int length) { savedSelectionLength_ = length; }

    // Inserts at the cursor and moves the cursor behind the text; without a
    // cursor the text is added at the end.
    void insertTextInBody(const std::string& text);

    // The attachments in the order they were added.
    const CQAttachmentList& attachments() const { return *attachments_; }
    // The ids of the uploaded ones, in that order.
    std::vector<std::string> getAttachmentIDs() const;
    int numUploadingAttachments() const { return numUploadingAttachments_; }
    int numAttachments() const { return numAttachments_; }

    // The inline form of an attachment id on the open forum's platform.
    static std::string inlineAttachmentText(const std::string& attachmentID);
    // The static map picture of a position.
    static std::string staticMapURL(double latitude, double longitude);
    // Whether a location fix is good enough to post: fresh (at most 4 s
    // old either way) after more than 3 fixes or when it is more than 10 m
    // more precise than the previous one; or precise to below 50 m.
    static bool isFixGoodEnough(const kit::Location& fix, const std::optional<kit::Location>& previous, int attempts, double now);

    // The pieces a user meets.
    const std::shared_ptr<kit::ImagePickerController>& picker() const { return picker_; }
    const std::shared_ptr<kit::Popover>& popover() const { return popover_; }
    const std::shared_ptr<kit::LocationManager>& locationManager() const { return lm_; }
    const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
    int attempts() const { return attempts_; }

    void updateTableWithData();
    void updateUploadActivityIndicator();

    // Row actions.
    void doAttachCamera(kit::Rect rowRect);
    void doAttachPhotos(kit::Rect rowRect);
    void showPicker(kit::Rect rowRect);
    void doLink(bool webLink);
    void doPostLocation();
    void doDeletePost();
    void doAttachmentTapped(const std::shared_ptr<CQAttachmentItem>& item, const kit::IndexPath& indexPath);
    // What a tap on the row with this number does.
    void rowTapped(int number, kit::Rect rowRect);

    // Pictures.
    void imagePickerController(kit::ImagePickerController& picker, const kit::ImagePickerResult& info) override;
    void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
    // Scales, encodes and writes the picture and starts its upload, named
    // after `fileName` (the picked file's) where it has one; false (after
    // an alert) when it could not be prepared.
    bool attachPicture(const kit::Image& picture, const std::string& fileName = {});

    void attachmentItemDidStartUpload(CQAttachmentItem& item) override;
    void attachmentItemDidFinishUpload(CQAttachmentItem& item) override;
    void attachmentItemDidDelete(CQAttachmentItem& item, bool duringUpload) override;
    void attachmentItemDidError(CQAttachmentItem& item) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    void locationManagerDidUpdateToLocation(kit::LocationManager& manager, const kit::Location& newLocation,
        const std::optional<kit::Location>& oldLocation) override;
    void locationManagerDidFailWithError(kit::LocationManager& manager, const std::string& description) override;

    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;
    std::string typeName() const override { return "CQMessageAdvancedController"; }

private:
    std::shared_ptr<CQMessageAdvancedController> self();
    bool attachingAllowed() const;
    void returnToComposer();
    void closePicker();
    void endLocationSearch();
    void locationTimedOut();
    void removeAttachment(const CQAttachmentItem& item);

    std::optional<std::int64_t> threadID_;
    std::optional<std::int64_t> forumID_;
    std::int64_t postStartTime_ = 0;
    std::shared_ptr<CQAttachmentList> attachments_ = std::make_shared<CQAttachmentList>();
    int numUploadingAttachments_ = 0;
    int numAttachments_ = 0;
    std::shared_ptr<kit::ImagePickerController> picker_;
    std::shared_ptr<kit::Popover> popover_;
    std::string body_;
    int savedSelectionLocation_ = -1;
    int savedSelectionLength_ = -1;
    bool canAttach_ = false;
    bool canDelete_ = false;
    std::shared_ptr<kit::LocationManager> lm_;
    // The attachment whose menu is open, by identity.
    std::weak_ptr<CQAttachmentItem> tappedAttachment_;
    int tappedIndex_ = -1;
    std::shared_ptr<kit::ProgressOverlay> hud_;
    std::shared_ptr<kit::ActivityLabel> spinner_;
    int attempts_ = 0;
    kit::Timer locationTimeout_;
    std::weak_ptr<CQMessageAdvancedControllerDelegate> delegate_;
};

}
