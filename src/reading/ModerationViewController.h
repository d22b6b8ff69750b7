#pragma once

#include "core/ReplyHandler.h"
#include "core/ResignsTextFields.h"
#include "core/SearchDetailTableTextItem.h"
#include "kit/base/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Switch.h"
#include "core/SearchTableDataSource.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cq {

class CQFormDataRequest;

// The moderator's forms: delete a thread, delete posts, move a thread (on
// vBulletin also rename it) and ban a user. Deleting can be marked as spam;
// the spam form can then also delete everything else by the affected users
// and ban them. Choices are made with the option picker, whose route the
// screen maps while it lives.
//
// The opener sets the mode, the data ({"threadid"}, {"postids"},
// {"threadid", "thread_title"} or {"userid", "username"}) and, for deleting,
// the thread's moderation bits, then pushes the screen. A form that goes
// through pops the screen, and after a delete its opener too; a ban says so
// on the status line and leaves the user on the member's profile.
class ModerationViewController : public kit::TableViewController,
                                 public ResignsTextFields,
                                 public kit::TextFieldDelegate,
                                 public kit::AlertViewDelegate {
public:
    enum Mode : int { kDeleteThread = 0, kDeletePosts = 1, kMoveThread = 2, kBanUser = 3 };
    // Request tags.
    enum Tag : int {
        kDeleteTag = 0,
        kMoveTag = 1,
        kForumListTag = 2,
        kThreadSpamTag = 3,
        kPostsSpamTag = 4,
        kBanDataTag = 5,
        kBanTag = 6,
    };
    // The thread's moderation bit that allows deleting as spam.
    static constexpr int kSpamPermission = 0x80;
    // Confirmation alert tags.
    static constexpr int kDeleteConfirmTag = 0;
    static constexpr int kBanConfirmTag = 1;

    struct BanPeriod {
        const char* shown;
        const char* code;
    };
    // The nineteen periods, in the order offered.
    static const std::vector<BanPeriod>& banPeriods();

    ModerationViewController();
    ~ModerationViewController() override;
    static std::shared_ptr<ModerationViewController> init();

    int moderationMode() const { return moderationMode_; }
    void setModerationMode(int mode) { moderationMode_ = mode; }
    const kit::Value& data() const { return data_; }
    void setData(kit::Value data) { data_ = std::move(data); }
    int permissions() const { return permissions_; }
    void setPermissions(int permissions) { permissions_ = permissions; }

    // What the forms hold, for tests; null until their row is built.
    const std::shared_ptr<SearchDetailTableTextItem>& deleteMode() const { return deleteMode_; }
    const std::shared_ptr<SearchDetailTableTextItem>& destinationForum() const { return destinationForum_; }
    const std::shared_ptr<SearchDetailTableTextItem>& redirectMode() const { return redirectMode_; }
    const std::shared_ptr<SearchDetailTableTextItem>& moveUserTo() const { return moveUserTo_; }
    const std::shared_ptr<SearchDetailTableTextItem>& banTime() const { return banTime_; }
    const std::shared_ptr<kit::TextField>& reason() const { return reason_; }
    const std::shared_ptr<kit::TextField>& threadTitle() const { return threadTitle_; }
    const std::shared_ptr<kit::TextField>& banReason() const { return banReason_; }
    const std::shared_ptr<kit::Switch>& deleteAsSpam() const { return deleteAsSpam_; }
    const std::shared_ptr<kit::Switch>& deleteAll() const { return deleteAll_; }
    const std::shared_ptr<kit::Switch>& banUsers() const { return banUsers_; }
    bool punitive() const { return punitive_; }
    bool allowSpamControls() const { return allowSpamControls_; }
    // The ban groups in the order the reply gave them: id and name.
    const std::vector<std::pair<std::string, std::string>>& banGroups() const { return banGroups_; }

    // The period code of the chosen period; "PERMANENT" when the form has no
    // period row (XenForo); nothing when the row's choice is none of the
    // periods.
    std::optional<std::string> getBanTime() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;

    void resignTextFields() override;
    bool textFieldShouldReturn(kit::TextField& field) override;

    void doDone();
    void populateDelete();
    void populateBan();
    void toggleSwitched(kit::Control& sender);
    void doDeleteThread();
    void doMoveThread();
    void doBanUser();

    // Only a press of "Yes" runs the operation; any other end of the alert does nothing.
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    std::string typeName() const override { return "ModerationViewController"; }

private:
    using Section = kit::TableSectionedDataSource::Section;

    ReplyHandler::Handling handling();
    std::shared_ptr<ModerationViewController> self();
    void requestSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    void send(int tag, std::initializer_list<std::pair<std::string, kit::Value>> fields);
    // A delete, move or ban: sent with Done disabled and the loading view up.
    void sendCommand(std::shared_ptr<CQFormDataRequest> request);
    // Whether this form's own command runs (Done is off meanwhile).
    bool commandRunning() const;
    // The form's command in the reply handler's rule.
    ReplyHandler::Command command() const;
    void setDoneEnabled(bool enabled);
    std::shared_ptr<CQFormDataRequest> newRequest(int tag);
    void firstStep();
    void spamDataReceived(const kit::Value& data);
    void banDataReceived(const kit::Value& data);
    void moveFormReceived(const kit::Value& data);
    void showDoneButton();
    void setForm(std::vector<Section> sections, std::vector<std::string> titles);
    void appendSection(std::string title, Section rows);
    void removeSectionsFrom(int first);
    void askToConfirm(int tag);
    void popAfterSuccess(bool withOpener);
    std::shared_ptr<kit::TextField> makeField(std::string placeholder);
    std::shared_ptr<kit::Switch> makeSwitch(bool reportsChanges);
    std::shared_ptr<SearchDetailTableTextItem> makeGroupRow() const;
    std::shared_ptr<SearchDetailTableTextItem> makePeriodRow() const;
    // The key of the chosen group, when a group row exists and a group is chosen.
    std::optional<std::string> chosenGroup() const;
    bool isSpam() const;
    bool bansWithSpam() const;
    std::string joinedPostIDs() const;

    int moderationMode_ = kDeleteThread;
    kit::Value data_ = kit::Value::object();
    int permissions_ = 0;
    kit::Value forumList_ = kit::Value::array();

    std::shared_ptr<SearchDetailTableTextItem> deleteMode_;
    std::shared_ptr<SearchDetailTableTextItem> destinationForum_;
    std::shared_ptr<SearchDetailTableTextItem> redirectMode_;
    std::shared_ptr<kit::TextField> reason_;
    std::shared_ptr<kit::TextField> threadTitle_;
    std::shared_ptr<kit::Switch> deleteAsSpam_;
    bool punitive_ = false;
    bool allowSpamControls_ = false;
    std::vector<std::string> punitiveUsers_;
    std::vector<std::string> punitiveUserIDs_;
    std::shared_ptr<kit::Switch> banUsers_;
    std::shared_ptr<kit::Switch> deleteAll_;
    std::vector<std::pair<std::string, std::string>> banGroups_;
    std::shared_ptr<SearchDetailTableTextItem> moveUserTo_;
    std::shared_ptr<SearchDetailTableTextItem> banTime_;
    std::shared_ptr<kit::TextField> banReason_;

    std::shared_ptr<SearchTableDataSource> form_;
    bool routeMapped_ = false;
    ReplyHandler replies_;
};

}
