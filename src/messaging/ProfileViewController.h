#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class CQFormDataRequest;
class UISegmentsController;

// One forum user's profile: a header with the avatar, the name and the
// online state, and below it a segmented choice between the profile fields
// with their actions ("Profile") and, where the forum has albums, the
// user's photo albums ("Photos"). Without a user id it shows the signed-in
// user's own profile, from which the avatar can be replaced.
//
// Routes: "lk://profile" (own), "lk://profileNormal/(initWithUserID:)" and
// "lk://profile/(initWithUserID:)". It rebuilds itself on "refreshProfile".
class ProfileViewController : public kit::ViewController,
                              public kit::ActionSheetDelegate,
                              public kit::ImagePickerControllerDelegate,
                              public kit::PopoverDelegate {
public:
    static constexpr int kProfileTag = 1;
    static constexpr int kAvatarTag = 2;

    struct FieldGroup {
        struct Field {
            std::string name;
            std::string value;
        };
        std::string name;
        std::vector<Field> values;
    };

    // The own profile's route.
    static std::shared_ptr<ProfileViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);
    // Another user's; null (the route opens nothing) for an id that is not a
    // decimal number.
    static std::shared_ptr<ProfileViewController> initWithUserID(const std::string& userID, const kit::Value& query);

    explicit ProfileViewController(std::optional<std::string> userID);
    ~ProfileViewController() override;

    const std::optional<std::string>& userID() const { return userID_; }
    bool isOwnProfile() const { return !userID_; }
    const std::string& avatarURL() const { return avatarURL_; }
    const std::string& username() const { return username_; }
    int userOnline() const { return userOnline_; }
    bool canBan() const { return canBan_; }
    bool canUploadAvatar() const { return canUploadAvatar_; }
    const std::vector<FieldGroup>& groups() const { return groups_; }
    const std::string& error() const { return error_; }
    int avatarWidth() const { return avatarWidth_; }
    int avatarHeight() const { return avatarHeight_; }
    bool resizeAvatar() const { return resizeAvatar_; }
    const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
    const std::shared_ptr<UISegmentsController>& segmentsController() const { return segmentsController_; }
    // The navigation controller that holds the segment screen (its bar hidden).
    const std::shared_ptr<kit::NavigationController>& segmentNavigationController() const { return segmentNavigation_; }
    const std::shared_ptr<kit::SegmentedControl>& segmentedControl() const { return segmentedControl_; }
    const std::shared_ptr<kit::ThumbView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<kit::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<kit::Label>& stateLabel() const { return stateLabel_; }
    const std::shared_ptr<kit::Label>& errorLabel() const { return errorLabel_; }

    // Builds the screen afresh and asks for the profile.
    void initialLoad();
    void refreshProfileOnLogin();
    // Sends "get_profile"; after an error, builds the screen again first.
    void reloadPressed();
    // The first segment screen of that class, or null.
    template<class T>
    std::shared_ptr<T> getViewController() const
    {
        for (const auto& screen : segmentScreens_)
            if (auto typed = std::dynamic_pointer_cast<T>(screen))
                return typed;
        return nullptr;
    }
    void updateScreen();
    void profileAvatarClicked();

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;
    std::vector<std::shared_ptr<kit::ViewController>> visibleChildren() const override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void imagePickerController(kit::ImagePickerController& picker, const kit::ImagePickerResult& info) override;
    void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(kit::Popover& popover) override;

    std::string typeName() const override { return "ProfileViewController"; }

private:
    ReplyHandler::Handling handling();
    std::shared_ptr<ProfileViewController> self();
    void profileReceived(const kit::Value& data);
    void buildErrorView();
    void buildHeader();
    void buildSegments();
    void layout();
    double headerHeight() const;
    kit::Rect avatarFrame() const;
    void closePicker(kit::ImagePickerController& picker);
    void uploadAvatar(const kit::Image& image);

    std::optional<std::string> userID_;
    std::shared_ptr<UISegmentsController> segmentsController_;
    std::shared_ptr<kit::NavigationController> segmentNavigation_;
    std::vector<std::shared_ptr<kit::ViewController>> segmentScreens_;
    std::string avatarURL_;
    std::string username_;
    int userOnline_ = 0;
    bool canBan_ = false;
    bool canUploadAvatar_ = false;
    std::vector<FieldGroup> groups_;
    std::shared_ptr<kit::Popover> popover_;
    std::string error_;
    int avatarWidth_ = 0;
    int avatarHeight_ = 0;
    bool resizeAvatar_ = false;
    std::shared_ptr<kit::ProgressOverlay> hud_;

    std::shared_ptr<kit::View> header_;
    std::shared_ptr<kit::ThumbView> avatarView_;
    std::shared_ptr<kit::Label> nameLabel_;
    std::shared_ptr<kit::Label> stateLabel_;
    std::shared_ptr<kit::Label> errorLabel_;
    std::shared_ptr<kit::Toolbar> toolbar_;
    std::shared_ptr<kit::SegmentedControl> segmentedControl_;
    // What the avatar sheet's buttons stand for, by index.
    std::vector<kit::ImagePickerController::SourceType> sheetSources_;

    kit::ObserverToken refreshObserver_;
    ReplyHandler replies_;
};

}
