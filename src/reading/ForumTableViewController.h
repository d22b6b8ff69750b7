#pragma once

#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "composer/ComposerHandOver.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/JTAdWidget.h"
#include "kit/ui/MessageControllerDelegate.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/WebView.h"
#include "reading/CurrentMenuTabs.h"
#include "reading/ForumActionMenu.h"
#include "reading/ForumTableBuilder.h"
#include "rows/TappedThreadSource.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {
class BarButtonItem;
}

namespace cq {

class ThreadSummaryTableItem;

// One screen for the lists inside a forum: a forum with its sub-forums,
// stickies, announcements and threads; the forum index; the "Current"
// threads; and search results. It sends the list's request, keeps the reply's
// parts and rebuilds its rows from them; "Load More" pages on, a pull
// reloads every page loaded so far at once. The "Current" screen switches
// between its tabs' lists; the search bar opens search results; the action
// menu refreshes, starts a thread, marks read, keeps favourites and signs out.
//
// Routes: "lk://forumTableView/(initWithForumID:)" with "index",
// "newthreads", "searchresults" or a forum's number, and
// "lk://forumTableViewJump/(initWithForumIDJump:)", the forums tab showing a
// sub-forum.
class ForumTableViewController : public kit::TableViewController,
                                 public kit::TabStripDelegate,
                                 public kit::SearchBarDelegate,
                                 public kit::WebViewDelegate,
                                 public kit::JTAdWidgetDelegate,
                                 public kit::AlertViewDelegate,
                                 public kit::ActionSheetDelegate,
                                 public kit::MessageControllerDelegate,
                                 public ReloadsOnPull,
                                 public TappedThreadSource {
public:
    // The list of the reply handler's rule: the threads and forums shown.
    // Request tags; the lists' run from kForumMode to kSearchMoreMode.
    static constexpr int kForumMode = 2;
    static constexpr int kCurrentMode = 3;
    static constexpr int kForumMoreMode = 4;
    static constexpr int kCurrentMoreMode = 5;
    static constexpr int kSearchMode = 6;
    static constexpr int kSearchMoreMode = 7;
    static constexpr int kNewThreadMode = 8;
    static constexpr int kMarkReadMode = 9;
    static constexpr int kLogoutMode = 10;

    // forumID of the lists that are not one forum.
    static constexpr int kIndexID = -3;
    static constexpr int kCurrentID = -2;
    static constexpr int kSearchResultsID = -5;

    static constexpr int kStickiesStripTag = 860;
    static constexpr int kCurrentStripTag = 859;
    static constexpr double kHeaderBarHeight = 40;

    enum class Kind { Forum, Index, Current, SearchResults };
    // What the selected "Current" tab lists.
    enum class CurrentTab { Days, LastVisit, Participated };

    using Fields = std::vector<std::pair<std::string, kit::Value>>;

    // The routes' screens; null (the route opens nothing) for an id that is
    // none of the named lists and no forum number, and for search results
    // whose query asks for a command other than a search.
    static std::shared_ptr<ForumTableViewController> initWithForumID(const std::string& forumID, const kit::Value& query);
    static std::shared_ptr<ForumTableViewController> initWithForumIDJump(const std::string& forumID, const kit::Value& query);

    // The keys a search results query may send, and the command it sends:
    // "search", or "search_finduser" when the query asks for it. Nothing when
    // the query names any other command.
    static std::optional<kit::Value> searchQueryFromRoute(const kit::Value& query);

    ForumTableViewController(Kind kind, int forumID);
    ~ForumTableViewController() override;

    Kind kind() const { return kind_; }
    int forumID() const { return forumID_; }
    int otherForumID() const { return otherForumID_; }
    bool hideSearch() const { return hideSearch_; }
    bool fakeForum() const { return fakeForum_; }
    const kit::Value& searchQuery() const { return searchQuery_; }
    bool searchPosts() const { return searchPosts_; }
    const kit::Value& searchID() const { return searchID_; }
    // The tag of the last request sent.
    int mode() const { return mode_; }
    int currentThreadPage() const { return currentThreadPage_; }
    int totalThreads() const { return parts_.totalThreads; }
    const kit::Array& threadData() const { return parts_.threads; }
    const kit::Array& stickyThreadData() const { return parts_.stickies; }
    const kit::Array& announcementData() const { return parts_.announcements; }
    const kit::Array& forumData() const { return parts_.forums; }
    bool canPost() const { return canPost_; }
    bool canAttach() const { return canAttach_; }
    bool prefixRequired() const { return prefixRequired_; }
    const kit::Array& prefixes() const { return prefixes_; }
    bool loaded() const { return loaded_; }
    bool appeared() const { return appeared_; }
    bool hasPromptedForPassword() const { return hasPromptedForPassword_; }
    bool reloadOnAppear() const { return reloadOnAppear_; }
    void setReloadOnAppear(bool on) { reloadOnAppear_ = on; }
    // A request of this screen is running.
    bool isLoadingList() const override { return !replies_.running().empty(); }

    // The thread row last tapped while it was new; the thread screen marks it
    // read. Not owned.
    std::shared_ptr<ThreadSummaryTableItem> tappedItem() const override { return tappedItem_.lock(); }
    void setTappedItem(const std::shared_ptr<ThreadSummaryTableItem>& item) { tappedItem_ = item; }

    // The header: the search bar and the strip of stickies and announcements.
    const std::shared_ptr<kit::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<kit::TabStrip>& headerBar() const { return headerBar_; }
    // The ad row's view while the list shows one (web page, widget or banner).
    const std::shared_ptr<kit::View>& adView() const { return adView_; }

    // The "Current" tabs.
    int headerBarTabSelectedIndex() const { return headerBarTabSelectedIndex_; }
    void setHeaderBarTabSelectedIndex(int index) { headerBarTabSelectedIndex_ = index; }
    CurrentTab getCurrentMenuTab() const;
    // The fields last sent for a "Current" tab (0 to 2).
    const Fields& savedSearchCriteria(int tab) const { return savedSearchCriteria_.at(static_cast<std::size_t>(tab)); }
    // The strip of tabs for the sign-in and forum as they are now, every
    // tab's list forgotten; no strip with fewer than two tabs.
    void rebuildCurrentTabs();
    // Signed in or out: new tabs now, a new list when next shown.
    void refreshCurrentMenuTabs();

    // The query that the search bar's text opens search results with.
    kit::Value searchQueryForText(const std::string& text) const;
    // The cover over the list while the search bar is edited.
    const std::shared_ptr<kit::View>& searchCover() const { return overlayView_; }

    // The new-thread composer's opener: Send comes back after any failure of
    // its request, success closes it.
    ComposerHandOver& composerHandOver() { return handOver_; }

    // The first page again, all pages loaded so far at once.
    void reloadPressed() override;
    // The next page, after the "Load More" button.
    void loadMoreThreads();
    // The password prompt's answer: empty when the user cancelled.
    void passwordReceived(const kit::Value& password);
    // Rebuilds every row from the stored reply parts.
    void updateTableWithData();
    // Sends a request of this screen with the tag, replacing the running one.
    std::shared_ptr<CQFormDataRequest> makeRequest(int mode, const Fields& fields) const;
    // A request for the list shown.
    void sendRequest(int mode, const Fields& fields);
    // A command of the reply handler's rule, with the loading view; false
    // when it was refused.
    bool sendCommand(ReplyHandler::Command command, int mode, const Fields& fields);

    // The toolbar's buttons for guests.
    void doLogin();
    void doRegister();
    // Leaves the forum for the screen that opened it (multi-forum edition).
    void exitPressed();
    // The jump screen's way out: the forums tab shows the forum index.
    void fakeBackPressed();

    // The action menu and what it offers.
    void multiButtonPressed(kit::BarButtonItem& sender);
    const std::shared_ptr<kit::ActionSheet>& actionSheet() const { return actionSheet_; }
    void markAsRead(bool confirmed);
    void favoriteToggle();
    // The favourite entry's id: -1 (the whole forum) on the index and the
    // "Current" screen, else the forum's.
    int favoriteID() const;
    void newThread();
    // Asks first; "Yes" signs out.
    void confirmLogout();
    // Signed out by the forum (or, when it failed, here only): forgets the
    // sign-in, then leaves a forum that is for members only, or shows it to
    // the guest.
    void doLogout(bool leave);

    // Table delegate hooks.
    // A touch on the table ends a search in progress.
    void doneSearching();
    bool shouldOpenURL(const std::string& url) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    kit::Rect rectForOverlayView() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    // The header strips.
    void tabBar(kit::TabStrip& strip, int tabSelected) override;
    // The ad page.
    bool webViewShouldStartLoad(kit::WebView& web, const std::string& url, NavigationType type) override;
    // The JumpTap widget's questions.
    std::string publisherId(kit::JTAdWidget& widget) override;
    std::string site(kit::JTAdWidget& widget) override;
    std::string adSpot(kit::JTAdWidget& widget) override;
    // The wrong-password alert closes the screen; "Yes" of a confirmation
    // goes ahead, any other end of it does nothing.
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewCancel(kit::AlertView& alert) override;
    // The action menu.
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;
    // The new-thread composer's Send.
    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;
    // The search bar.
    void searchBarTextDidBeginEditing(kit::SearchBar& bar) override;
    bool searchBarShouldEndEditing(kit::SearchBar& bar) override;
    // Left without searching (the keyboard put away): the list is usable
    // again, the text stays.
    void searchBarTextDidEndEditing(kit::SearchBar& bar) override;
    void searchBarSearchButtonClicked(kit::SearchBar& bar) override;
    void searchBarCancelButtonClicked(kit::SearchBar& bar) override;

    std::string typeName() const override { return "ForumTableViewController"; }

private:
    std::shared_ptr<ForumTableViewController> self();
    ReplyHandler::Handling handling();
    void applyTitles(const kit::Value& query);
    std::string requestURL() const;

    // Request fields.
    Fields currentTabCriteria(CurrentTab tab) const;
    Fields forumFields() const;
    bool pagesBySearchID() const;

    // Replies.
    void succeeded(CQFormDataRequest& request, const kit::Value& reply);
    void storeForumReply(const kit::Value& data);
    void failed(CQFormDataRequest& request);
    void passwordRequired();
    void wrongPassword();
    void closeScreen();
    bool isRootOfItsStack() const;
    // Forgets the running list requests; a "Load More" among them gives its
    // page back.
    void cancelListRequests();
    // The same, and the loading view goes when nothing else runs.
    void abandonRunning();
    void undoLoadMore();
    static bool isLoadMore(int mode);

    // "Current" tabs.
    void switchCurrentTab(int position);

    // Search bar.
    void endSearchEditing();
    void searchWithoutText();

    // Buttons and actions.
    void setBarButtonsEnabled(bool on);
    void menuClosed();
    void perform(ForumActionMenu::Action action);
    ForumActionMenu::Screen menuScreen() const;
    std::shared_ptr<kit::AlertView> confirm(const std::string& message);
    void logoutFailed(CQFormDataRequest& request);

    // Table.
    void buildTableHeader();
    void dropStickiesStrip();
    std::shared_ptr<kit::Object> adRow();
    void removeLoadMoreRow();
    double screenWidth() const;

    void updateButtons();

    Kind kind_;
    int forumID_;
    // The list of threads shown, named for its forum, so that the commands
    // that show in it and end elsewhere reach every screen showing it.
    std::string listName_;
    int otherForumID_ = 0;
    bool hideSearch_ = false;
    bool fakeForum_ = false;
    kit::Value searchQuery_ = kit::Value::object();
    bool searchPosts_ = false;
    kit::Value searchID_;

    int mode_ = 0;
    int currentThreadPage_ = 1;
    ForumTableBuilder::Parts parts_;
    bool canPost_ = false;
    bool canAttach_ = false;
    bool prefixRequired_ = false;
    kit::Array prefixes_;
    bool loaded_ = false;
    bool appeared_ = false;
    bool reloadOnAppear_ = false;
    bool hasPromptedForPassword_ = false;

    int headerBarTabSelectedIndex_ = 0;
    std::array<Fields, 3> savedSearchCriteria_;
    CurrentMenuTabs currentTabs_;
    // The list shown belongs to the selected "Current" tab (it has arrived).
    bool currentListLoaded_ = false;
    std::shared_ptr<kit::View> overlayView_;
    std::shared_ptr<kit::ActionSheet> actionSheet_;
    std::vector<ForumActionMenu::Action> sheetActions_;
    std::weak_ptr<kit::AlertView> markReadAlert_;
    std::weak_ptr<kit::AlertView> logoutAlert_;

    std::shared_ptr<kit::SearchBar> searchBar_;
    std::shared_ptr<kit::TabStrip> headerBar_;
    std::shared_ptr<kit::TabItem> stickiesTab_;
    std::shared_ptr<kit::TabItem> announcementsTab_;
    std::shared_ptr<kit::View> adView_;
    std::weak_ptr<ThreadSummaryTableItem> tappedItem_;
    std::weak_ptr<kit::AlertView> wrongPasswordAlert_;
    bool closing_ = false;

    // Before the reply handler, which installs it.
    ComposerHandOver handOver_;
    ReplyHandler replies_;
    kit::ObserverToken refreshForumListObserver_;
    kit::ObserverToken refreshCurrentMenuTabsObserver_;
    kit::ObserverToken passwordObserver_;
};

}
