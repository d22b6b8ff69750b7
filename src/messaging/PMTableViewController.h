#pragma once

#include "core/PageTabStrip.h"
#include "core/PageTabStripDelegate.h"
#include "core/ReloadsOnAppear.h"
#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageControllerDelegate.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableViewController.h"
#include "composer/ComposerHandOver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cq {

class PMTabItem;

// The forum's "Messages" tab where messages are kept in folders (vBulletin
// before 5, phpBB, MyBB): the signed-in user's folders as a strip of tabs,
// one page of the chosen folder's messages, paging, swiping a message away
// and writing a new one. Signed out, or where the plug-in refuses private
// messaging, a notice takes the table's place.
//
// Route "lk://PMs"; a row opens "lk://PMs/<id>?title=...&folderid=<folder>".
class PMTableViewController : public kit::TableViewController,
                              public ReloadsOnAppear,
                              public ReloadsOnPull,
                              public PageTabStripDelegate,
                              public kit::TabStripDelegate,
                              public kit::ActionSheetDelegate,
                              public kit::MessageControllerDelegate {
public:
    // The list of the reply handler's rule: the folders and a page of one.
    static constexpr const char* kListName = "pms";
    // Request tags.
    static constexpr int kFoldersMode = 1;
    static constexpr int kListMode = 2;
    static constexpr int kSendMode = 3;
    static constexpr int kDeleteMode = 4;
    // The view tag of the notice shown instead of the list.
    static constexpr int kNoticeLabelTag = 125125;
    static constexpr double kBarHeight = 40;

    static std::shared_ptr<PMTableViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    PMTableViewController();

    const std::vector<std::shared_ptr<PMTabItem>>& folders() const { return folders_; }
    const kit::Value& pmData() const { return pmData_; }
    const std::shared_ptr<kit::TabStrip>& folderBar() const { return folderBar_; }
    const std::shared_ptr<PageTabStrip>& pageTabStrip() const { return pageTabStrip_; }
    int folderID() const { return folderID_; }
    int totalPMs() const { return totalPMs_; }
    int perPage() const { return perPage_; }
    int currentPage() const { return currentPage_; }
    bool PMEnabled() const { return PMEnabled_; }
    bool hasLoaded() const { return hasLoaded_; }
    // The notice shown instead of the list, once it was needed.
    const std::shared_ptr<kit::Label>& noticeLabel() const { return noticeLabel_; }
    // The folder whose rows show the recipients: -1, on MyBB 2.
    static int sentFolder();
    // Pages of `total` messages at `perPage` a page.
    static int pageCount(int total, int perPage);

    bool reloadOnAppear() const override { return reloadOnAppear_; }
    void setReloadOnAppear(bool on) override { reloadOnAppear_ = on; }
    bool isLoadingList() const override;

    void initialLoad();
    // The folder and page shown, again; only while signed in with private
    // messaging on.
    void reloadPressed() override;
    void loadPreviousPage();
    void loadNextPage();
    void pageChanged(PageTabStrip& strip, int page) override;
    void tabBar(kit::TabStrip& strip, int tabSelected) override;
    void multiButtonPressed();
    void exitPressed();
    // Signed in or out elsewhere: a fresh start when next shown.
    void refreshPMs();
    // The "deletePM" notification.
    void deletePM(const kit::Notification& notification);
    void updateTableWithData();
    void updateRotate();

    // The new-message composer's opener.
    ComposerHandOver& composerHandOver() { return handOver_; }
    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;

    void showLoading(bool show) override;
    kit::Rect rectForOverlayView() override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "PMTableViewController"; }

private:
    std::shared_ptr<PMTableViewController> self();
    void start();
    ReplyHandler::Handling handling();
    void succeeded(CQFormDataRequest& request, const kit::Value& reply);
    void messagesUnavailable(CQFormDataRequest& request, const kit::Value& reply);
    void foldersReceived(const kit::Value& data);
    void listReceived(const kit::Value& data);
    void loadList();
    void showNotice();
    void makePageStrip();
    void buildHeader();
    void newMessage();
    void menuEnded();
    double screenWidth() const;

    std::vector<std::shared_ptr<PMTabItem>> folders_;
    kit::Value pmData_ = kit::Value::array();
    std::shared_ptr<kit::TabStrip> folderBar_;
    std::shared_ptr<PageTabStrip> pageTabStrip_;
    std::shared_ptr<kit::View> header_;
    std::shared_ptr<kit::Label> noticeLabel_;
    std::shared_ptr<kit::ActionSheet> menu_;
    int folderID_ = 0;
    int totalPMs_ = 0;
    int perPage_;
    int currentPage_ = 1;
    bool PMEnabled_ = true;
    bool reloadOnAppear_ = false;
    bool hasLoaded_ = false;
    // A sign-in or sign-out since the list was built: the next appearance
    // starts afresh rather than reloading the folder shown.
    bool signInChanged_ = false;
    // Numbers the lists built, so that a "deletePM" from another list is
    // told apart from one of this screen's rows.
    std::uint64_t list_ = 0;

    // Before the reply handler, which installs it.
    ComposerHandOver handOver_;
    ReplyHandler replies_;
    kit::ObserverToken refreshObserver_;
    kit::ObserverToken reloadObserver_;
    kit::ObserverToken deleteObserver_;
};

}
