#pragma once

#include "core/PageTabStrip.h"
#include "core/PageTabStripDelegate.h"
#include "core/ReloadsOnAppear.h"
#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageControllerDelegate.h"
#include "kit/ui/TableViewController.h"
#include "composer/ComposerHandOver.h"
#include "rows/TappedThreadSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class ThreadSummaryTableItem;

// The private messages of XenForo, IP.Board and vBulletin 5: one page of the
// user's conversations. A row opens the conversation in the thread screen;
// a swipe leaves it; the action menu starts a new one.
class ConversationViewController : public kit::TableViewController,
                                   public ReloadsOnAppear,
                                   public ReloadsOnPull,
                                   public PageTabStripDelegate,
                                   public kit::ActionSheetDelegate,
                                   public kit::AlertViewDelegate,
                                   public kit::MessageControllerDelegate,
                                   public TappedThreadSource {
public:
    // The list of the reply handler's rule: the page of conversations shown.
    static constexpr const char* kListName = "conversations";
    // Request tags.
    static constexpr int kListMode = 0;
    static constexpr int kLeaveMode = 1;
    static constexpr int kStartMode = 2;
    // Alert tags.
    static constexpr int kLeaveAlertTag = 0;
    static constexpr int kInvitationAlertTag = 1;
    // The view tag of the label shown while signed out.
    static constexpr int kLoggedOutLabelTag = 18295812;

    static std::shared_ptr<ConversationViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    ConversationViewController();
    ~ConversationViewController() override;

    const kit::Value& convData() const { return convData_; }
    int totalConvs() const { return totalConvs_; }
    int currentPage() const { return currentPage_; }
    bool canStart() const { return canStart_; }
    int conversationIDToDelete() const { return conversationIDToDelete_; }
    const std::shared_ptr<PageTabStrip>& pageTabStrip() const { return pageTabStrip_; }
    const std::shared_ptr<kit::Label>& loggedOutLabel() const { return loggedOutLabel_; }
    // The open new-conversation composer, or null.
    std::shared_ptr<kit::MessageController> mc() const { return handOver_.composer(); }
    // The unread row last tapped; the thread screen clears its mark once it
    // has shown the conversation's last page. Rebuilt rows drop it.
    std::shared_ptr<ThreadSummaryTableItem> tappedItem() const override { return tappedItem_.lock(); }
    void setTappedItem(const std::shared_ptr<ThreadSummaryTableItem>& item) { tappedItem_ = item; }

    bool reloadOnAppear() const override { return reloadOnAppear_; }
    void setReloadOnAppear(bool on) override { reloadOnAppear_ = on; }

    // The page size: the threads-per-fetch preference, at least 1.
    static int pageSize();

    void initialLoad();
    void reloadPressed() override;
    bool isLoadingList() const override;
    void loadPreviousPage();
    void loadNextPage();
    void updateTableWithData();
    // Leaves a conversation, as the platform does it (a question first on
    // XenForo); other platforms have no conversations to leave.
    void deleteConversation(int conversationID);
    void multiButtonPressed();
    void refreshConversations();
    void exitPressed();
    // Sends "start_conversation" with the composer's fields [To, Subject,
    // body] and IP.Board's invitation type, if any.
    void sendMessage(const std::vector<std::string>& fields, std::optional<std::string> type);

    void pageChanged(PageTabStrip& strip, int page) override;
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewCancel(kit::AlertView& alert) override;
    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;

    void showLoading(bool show) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "ConversationViewController"; }

private:
    std::shared_ptr<ConversationViewController> self();
    void start();
    ReplyHandler::Handling handling();
    void requestSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    void listReceived(const kit::Value& data);
    static ReplyHandler::Command leaveCommand(int conversationID);
    void sendLeave(int conversationID, std::optional<std::string> deleteType);
    void showStartComposer();
    void enableBarButtons(bool on);
    void layoutNotice();
    double screenWidth() const;

    kit::Value convData_ = kit::Value::array();
    int totalConvs_ = 0;
    int currentPage_ = 1;
    std::shared_ptr<PageTabStrip> pageTabStrip_;
    bool reloadOnAppear_ = false;
    bool canStart_ = false;
    int conversationIDToDelete_ = 0;
    std::vector<std::string> savedFields_;
    std::weak_ptr<ThreadSummaryTableItem> tappedItem_;
    std::shared_ptr<kit::Label> loggedOutLabel_;
    std::shared_ptr<kit::ActionSheet> menu_;
    std::shared_ptr<kit::AlertView> question_;
    ComposerHandOver handOver_;
    ReplyHandler replies_;
    kit::ObserverToken refreshObserver_;
    kit::ObserverToken reloadObserver_;
};

}
