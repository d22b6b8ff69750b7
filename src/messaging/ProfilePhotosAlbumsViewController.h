#pragma once

#include "core/PageTabStrip.h"
#include "core/PageTabStripDelegate.h"
#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

class CQFormDataRequest;
class ProfileViewController;

// The "Photos" segment of the profile screen: a user's photo albums, a page
// at a time. A tap opens an album's photos; on the own profile, when the
// forum allows it, the bar's Action button offers a new album.
class ProfilePhotosAlbumsViewController : public kit::TableViewController,
                                          public PageTabStripDelegate,
                                          public kit::ActionSheetDelegate,
                                          public kit::AlertViewDelegate {
public:
    static constexpr int kAlbumsTag = 1;
    static constexpr int kCreateTag = 2;
    static constexpr int kNewAlbumAlertTag = 1;

    ProfilePhotosAlbumsViewController();
    ~ProfilePhotosAlbumsViewController() override;

    const std::optional<std::string>& userID() const { return userID_; }
    void setUserID(std::optional<std::string> userID) { userID_ = std::move(userID); }
    std::shared_ptr<ProfileViewController> profileViewController() const { return profileViewController_.lock(); }
    void setProfileViewController(std::weak_ptr<ProfileViewController> screen) { profileViewController_ = std::move(screen); }
    int perPage() const { return perPage_; }
    int currentPage() const { return currentPage_; }
    const kit::Value& albumData() const { return albumData_; }
    bool canAdd() const { return canAdd_; }
    int totalAlbums() const { return totalAlbums_; }
    // The page strip while the albums fill more than one page.
    const std::shared_ptr<PageTabStrip>& headerBar() const { return headerBar_; }

    void initialLoad();
    void reloadPressed();
    void pageChanged(PageTabStrip& strip, int page) override;
    void updateTableWithData();
    void updateButtons();
    void doShowAlbum(int albumID);
    void multiButtonPressed(kit::BarButtonItem& sender);
    void doNewAlbum();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    std::string typeName() const override { return "ProfilePhotosAlbumsViewController"; }

private:
    ReplyHandler::Handling handling();
    std::shared_ptr<ProfilePhotosAlbumsViewController> self();
    void albumsReceived(const kit::Value& data);
    void sheetEnded();

    std::shared_ptr<PageTabStrip> headerBar_;
    std::optional<std::string> userID_;
    int perPage_;
    int currentPage_ = 1;
    kit::Value albumData_ = kit::Value::array();
    bool canAdd_ = false;
    int totalAlbums_ = 0;
    std::weak_ptr<ProfileViewController> profileViewController_;
    // The bar button that opened the sheet, disabled while the sheet is up.
    std::weak_ptr<kit::BarButtonItem> sheetButton_;
    ReplyHandler replies_;
};

}
