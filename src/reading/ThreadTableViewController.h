#pragma once

#include "core/PageTabStripDelegate.h"
#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/JTAdWidget.h"
#include "kit/ui/MailComposeViewController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/WebView.h"
#include "composer/CQMessageControllerDelegate.h"
#include "composer/ComposerHandOver.h"
#include "rows/PostActionTarget.h"
#include "reading/ThreadActionForms.h"
#include "rows/ThreadTableBuilder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cq {

class ModerationViewController;
class PageTabStrip;
class ThreadMenu;

// One thread as a table of posts, a page at a time; the same screen shows an
// announcement, a news article with its comments and a conversation. It
// sends the role's command, keeps the reply's facts and rebuilds every row
// from the posts of the page shown. The page strip above the posts and the
// pager row below them turn the pages; a picture tapped in a post opens the
// photo browser on every picture of the page.
//
// Route: "lk://threadTableView/(initWithThreadID:)". While it lives it maps
// "lk://poll-<seed>/(initWithThreadID:)", and while it is shown
// "lk://likes/(otherLikesClicked:)".
class ThreadTableViewController : public kit::TableViewController,
                                  public PageTabStripDelegate,
                                  public PostActionTarget,
                                  public kit::WebViewDelegate,
                                  public kit::JTAdWidgetDelegate,
                                  public kit::AlertViewDelegate,
                                  public ReloadsOnPull,
                                  public CQMessageControllerDelegate,
                                  public kit::MailComposeViewControllerDelegate {
public:
    using Kind = ThreadTableBuilder::Kind;
    using Fields = std::vector<std::pair<std::string, kit::Value>>;

    // Request tags.
    // The list of the reply handler's rule: the page shown, loaded again or
    // another one.
    static constexpr int kLoadMode = 1;
    static constexpr int kPageMode = 2;
    static constexpr int kPostMode = 3;
    static constexpr int kSubscribeMode = 4;
    static constexpr int kModerateMode = 5;
    static constexpr int kUndeleteMode = 6;
    static constexpr int kDeleteMode = 7;
    static constexpr int kLikeMode = 10;
    static constexpr int kShareMode = 11;
    static constexpr int kDeletePostMode = 12;

    // Sheet tags.
    static constexpr int kThreadMenuTag = 0;
    static constexpr int kModerationMenuTag = 1;
    static constexpr int kShareMenuTag = 2;
    // Alert tags.
    static constexpr int kWrongPasswordAlert = 1;
    static constexpr int kEMailUpdatesAlert = 2;
    static constexpr int kDeleteThreadAlert = 3;
    static constexpr int kDeletePostsAlert = 4;
    static constexpr int kReportAlert = 5;
    static constexpr int kSubscriptionTypeAlert = 6;

    // The jump-to preference's pages: the first unread post and the last page.
    static constexpr int kFirstUnreadPage = 7571719;
    static constexpr int kLastPage = 9999999;

    // The route's screen; null (the route opens nothing) for an id that is
    // not a whole number.
    static std::shared_ptr<ThreadTableViewController> initWithThreadID(const std::string& threadID, const kit::Value& query);

    ThreadTableViewController(int threadID, Kind kind, const kit::Value& query);
    ~ThreadTableViewController() override;

    // The name of the list of a thread's posts, for the commands that show
    // on it (the moderation form's included).
    static std::string pageListOf(int threadID, Kind kind = Kind::Thread);

    Kind threadType() const { return kind_; }
    bool isAnnouncement() const { return isAnnouncement_; }
    int threadID() const { return threadID_; }
    std::uint32_t seed() const { return seed_; }
    const std::string& threadTitle() const { return threadTitle_; }
    const std::string& searchString() const { return searchString_; }
    const kit::Array& threadData() const { return threadData_; }
    const kit::Value& photoData() const { return photoData_; }
    int totalPosts() const { return totalPosts_; }
    int perPage() const { return perPage_; }
    // The page shown, or the page asked for before the first reply.
    int currentPage() const { return currentPage_; }
    // Pages of the thread, at least 1.
    int pageCount() const;
    bool canPost() const { return canPost_; }
    bool canAttach() const { return canAttach_; }
    bool isSubscribed() const { return isSubscribed_; }
    int mod() const { return mod_; }
    int pollID() const { return pollID_; }
    int scrollToPost() const { return scrollToPost_; }
    const std::optional<std::string>& threadLink() const { return threadLink_; }
    const std::optional<std::string>& recipients() const { return recipients_; }
    int associatedThreadID() const { return associatedThreadID_; }
    std::optional<int> forumID() const { return forumID_; }
    bool loaded() const { return loaded_; }
    bool appeared() const { return appeared_; }
    bool hasPromptedForPassword() const { return hasPromptedForPassword_; }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    const std::shared_ptr<PageTabStrip>& headerBar() const { return headerBar_; }
    // The posts ticked for multi-quote or moderation, by id as text.
    const kit::Value& selectedThreadData() const { return selectedThreadData_; }
    bool isLoadingList() const override;

    // Loads the page shown again.
    void reloadPressed() override;
    // The pager row's buttons.
    void loadPreviousPage();
    void loadNextPage();
    void pageChanged(PageTabStrip& strip, int page) override;
    // Marks the opening row read once the last page is shown.
    void checkPage();
    // Marks the screen for a reload when it is next shown.
    void refreshThread();
    // The password prompt's answer: empty when the user cancelled.
    void passwordReceived(const kit::Value& password);
    // Rebuilds every row from the stored posts.
    void updateTableWithData();
    // A picture of a post was tapped: its address, or the thumbnail view.
    void imageThumbnailClicked(const kit::Value& object);
    // The right bar button.
    void updateButtons();

    // The post rows' buttons and the multi-quote tick box.
    void replyClicked(kit::Button& sender) override;
    void editClicked(kit::Button& sender) override;
    void likeClicked(kit::Button& sender) override;
    void reportClicked(kit::Button& sender) override;
    void shareClicked(kit::Button& sender) override;
    void queueThread(int postID, bool selected) override;
    // The thread menu, the moderation menu and a press on one of the
    // screen's sheets (by its entry); a sheet closed without one.
    void multiButtonPressed();
    void moderationButtonPressed();
    void menuChosen(int sheetTag, ThreadActionForms::Entry entry);
    void menuClosed();
    // Runs a moderation action (ThreadActionForms::Action); others are ignored.
    void doModeration(int action);
    // The likes route: who liked that post, in a pop-over that the next
    // touch elsewhere closes.
    void otherLikesClicked(const std::string& postID);
    void closeLikes();
    const std::shared_ptr<kit::Popover>& likesPopover() const { return likesPopover_; }

    // The composer for a reply (0), an edit (1), a report (2) or a reply in
    // a conversation (3), with its body.
    void showMessageController(const std::string& body, int type, bool canDelete = false);
    const ComposerHandOver& handOver() const { return handOver_; }
    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;
    void deletePost(CQMessageController& composer, const std::string& message) override;
    // A "get_post" reply's data: the feed dialog.
    void shareFacebook(const kit::Value& data);
    void mailComposeControllerDidFinish(kit::MailComposeViewController& controller, kit::MailComposeViewControllerDelegate::Result result) override;
    int replyID() const { return replyID_; }
    int editID() const { return editID_; }
    int reportID() const { return reportID_; }
    int shareID() const { return shareID_; }
    const std::shared_ptr<kit::ActionSheet>& popup() const { return popup_; }

    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    // The ad page.
    bool webViewShouldStartLoad(kit::WebView& web, const std::string& url, NavigationType type) override;
    // The JumpTap widget's questions.
    std::string publisherId(kit::JTAdWidget& widget) override;
    std::string site(kit::JTAdWidget& widget) override;
    std::string adSpot(kit::JTAdWidget& widget) override;
    // The wrong-password alert closes the screen.
    void alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex) override;
    // The questions of the actions (report, subscription, deletions).
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewCancel(kit::AlertView& alert) override;

    std::string typeName() const override { return "ThreadTableViewController"; }

private:
    ThreadActionForms::MenuFacts menuFacts() const;
    // Whether the screen would still offer the entry of that menu.
    bool stillOffered(int sheetTag, ThreadActionForms::Entry entry) const;
    std::shared_ptr<ThreadTableViewController> self();
    // What needs the finished screen: observers, the page strip, the first request.
    void start();
    ReplyHandler::Handling handling();
    std::string requestURL() const;

    // Requests.
    // The role's command and its id field, and the password once given.
    Fields commandFields(bool withSmilies) const;
    void sendFirstRequest();
    void loadPage(int page);
    void send(int mode, Fields fields);
    // A new load replaces the one running: a late reply never shows an
    // older choice.
    void cancelLoads();
    // The jump-to preference applied to the page asked for.
    void applyJumpTo();

    // Replies.
    void succeeded(CQFormDataRequest& request, const kit::Value& reply);
    void storeLoad(CQFormDataRequest& request, const kit::Value& data);
    void storePage(CQFormDataRequest& request, const kit::Value& data);
    // The page a reply shows, kept within the thread's pages.
    void commitPage(const kit::Value& data, const std::optional<std::string>& asked);
    void storeAttachRights(const kit::Value& data);
    void pageView(CQFormDataRequest& request);
    void buildHeader();
    void loadFailed(CQFormDataRequest& request);
    void passwordRequired(CQFormDataRequest& request);
    void closeScreen();

    // Actions.
    const kit::Value* postRecord(int postID) const;
    void showSheet(int tag, const std::vector<ThreadActionForms::Entry>& entries, const std::shared_ptr<kit::View>& from = nullptr);
    void setBarsEnabled(bool enabled);
    // A command of the reply handler's rule, with its request tag and fields.
    void sendAction(ReplyHandler::Command command, int mode, Fields fields, bool showsLoading);
    // The commands of the rule for this thread: what the page on its way
    // shows is named as their list.
    ReplyHandler::Command threadCommand(std::string command, bool shownByPage) const;
    void actionSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    // Whether the page shown holds the user's reply sent last.
    bool showsSentReply() const;
    void toggleSubscription();
    void subscribe(Fields extra);
    void shareByMail();
    void pushModeration(int mode, kit::Value data);
    void askYesNo(int tag, const std::string& message);

    // Rows.
    std::shared_ptr<kit::Object> pagerRow();
    std::shared_ptr<kit::Object> adRow(bool top);
    bool showsForum(int forumID) const;
    void scrollToPostRow(const std::vector<std::size_t>& postRows);
    void dropAdViews();
    std::optional<std::string> webLink() const;

    int threadID_;
    Kind kind_;
    // The list of the thread's posts, named for the thread, so that the
    // commands on it that end elsewhere reach every screen showing it.
    std::string pageList_;
    bool isAnnouncement_ = false;
    std::optional<int> announcementID_;
    std::optional<std::string> gotoPost_;
    bool firstPage_ = false;
    std::uint32_t seed_ = 0;
    std::string searchString_;
    std::string threadTitle_;

    kit::Array threadData_;
    kit::Value photoData_ = kit::Value::array();
    kit::Value selectedThreadData_ = kit::Value::object();
    std::optional<int> forumID_;
    kit::Value diggs_;
    bool hasDigged_ = false;
    bool showDiggs_ = false;
    std::optional<std::string> threadLink_;
    std::optional<std::string> recipients_;
    bool hasPromptedForPassword_ = false;
    // The forum password, sent with every load once given.
    std::optional<std::string> password_;
    int mod_ = 0;
    int totalPosts_ = 0;
    bool isSubscribed_ = false;
    int perPage_ = 1;
    int currentPage_ = 0;
    bool canPost_ = false;
    bool canAttach_ = false;
    int pollID_ = 0;
    int scrollToPost_ = 0;
    // A post just sent: the next reload asks for its page and shows it.
    std::optional<int> landOnPost_;
    bool loaded_ = false;
    bool appeared_ = false;
    bool reloadOnAppear_ = false;
    int associatedThreadID_ = 0;
    // A page has arrived: reloads ask for the page shown.
    bool committed_ = false;
    // The load that asked for the password (its tag and page), sent again with it.
    std::optional<std::pair<int, int>> awaitingPassword_;
    bool closing_ = false;

    std::shared_ptr<PageTabStrip> headerBar_;
    std::shared_ptr<kit::View> topAd_;
    std::shared_ptr<kit::View> bottomAd_;
    std::weak_ptr<kit::AlertView> wrongPasswordAlert_;
    std::shared_ptr<ThreadMenu> menu_;
    std::shared_ptr<kit::ActionSheet> popup_;
    std::weak_ptr<kit::AlertView> question_;
    std::shared_ptr<kit::MailComposeViewController> mail_;
    std::shared_ptr<ModerationViewController> mvc_;
    // What the status line says when the moderation on its way is done.
    std::string moderationNotice_;
    std::shared_ptr<kit::Popover> likesPopover_;
    ComposerHandOver handOver_;
    int replyID_ = 0;
    int editID_ = 0;
    // The text of the reply sent last, to find it on the page loaded again
    // when its answer was lost.
    std::string sentReply_;
    int reportID_ = 0;
    int shareID_ = 0;

    ReplyHandler replies_;
    kit::ObserverToken imageObserver_;
    kit::ObserverToken refreshObserver_;
    kit::ObserverToken passwordObserver_;
};

}
