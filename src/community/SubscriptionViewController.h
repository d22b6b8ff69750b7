#pragma once

#include "core/PageTabStrip.h"
#include "core/PageTabStripDelegate.h"
#include "core/ReloadsOnAppear.h"
#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "rows/TappedThreadSource.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class ThreadSummaryTableItem;

// The subscriptions tab: the user's subscribed threads, page by page and
// grouped by forum, and the open forum's favourite forums, which edit mode
// deletes and reorders (also onto the next or the previous page). A
// two-tab bar above the table switches between the lists; each keeps its
// page.
class SubscriptionViewController : public kit::TableViewController,
                                   public ReloadsOnAppear,
                                   public ReloadsOnPull,
                                   public PageTabStripDelegate,
                                   public kit::TabStripDelegate,
                                   public kit::ActionSheetDelegate,
                                   public TappedThreadSource {
public:
    // The list of the reply handler's rule: the page of threads or of
    // favourite forums shown.
    static constexpr const char* kListName = "subscriptions";
    // Request tags.
    static constexpr int kThreadsMode = 0;
    static constexpr int kUnsubscribeMode = 1;
    static constexpr int kForumsMode = 2;
    // The view tag of the label shown while signed out.
    static constexpr int kLoggedOutLabelTag = 8912589;
    static constexpr double kBarHeight = 40;

    static std::shared_ptr<SubscriptionViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    SubscriptionViewController();

    int pageMode() const { return pageMode_; }
    int currentPage() const { return currentPage_; }
    int totalSubs() const { return totalSubs_; }
    int totalForums() const { return totalForums_; }
    const kit::Value& subData() const { return subData_; }
    const kit::Value& forumData() const { return forumData_; }
    const std::shared_ptr<kit::TabStrip>& threadsForumsBar() const { return threadsForumsBar_; }
    const std::shared_ptr<PageTabStrip>& pageTabStrip() const { return pageTabStrip_; }
    const std::shared_ptr<kit::BarButtonItem>& threadSubRightButton() const { return threadSubRightButton_; }
    const std::shared_ptr<kit::BarButtonItem>& forumSubRightButton() const { return forumSubRightButton_; }
    // The thread row last tapped while it showed new posts; the thread
    // screen clears its mark once it has shown the thread's last page.
    std::shared_ptr<ThreadSummaryTableItem> tappedItem() const override { return tappedItem_.lock(); }
    void setTappedItem(const std::shared_ptr<ThreadSummaryTableItem>& item) { tappedItem_ = item; }

    bool reloadOnAppear() const override { return reloadOnAppear_; }
    void setReloadOnAppear(bool on) override { reloadOnAppear_ = on; }

    // Pages of a total at the per-fetch preference, at least 1.
    static int pageCount(int total, int perPage);

    void initialLoad();
    void reloadPressed() override;
    bool isLoadingList() const override;
    void updateTableWithData();
    void refreshSubs();
    void loadPreviousPage();
    void loadNextPage();
    void deleteSub(int threadID);
    void deleteForum(int forumID);
    // Reorders the favourite list after a row of the forum list moved.
    void moveForum(kit::TableView& table, const kit::IndexPath& from, const kit::IndexPath& to);
    void addEditBlocks(bool add);
    void multiButtonPressed();
    void exitPressed();

    void pageChanged(PageTabStrip& strip, int page) override;
    void tabBar(kit::TabStrip& strip, int tabSelected) override;
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void actionSheetCancel(kit::ActionSheet& sheet) override;

    void setEditing(bool editing, bool animated) override;
    void showLoading(bool show) override;
    void showEmpty(bool show) override;
    kit::Rect rectForOverlayView() override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    std::string typeName() const override { return "SubscriptionViewController"; }

private:
    std::shared_ptr<SubscriptionViewController> self();
    void start();
    ReplyHandler::Handling handling();
    void requestSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    int perFetch() const;
    double screenWidth() const;
    void layoutHeader(bool withPager);
    // The favourites of the page `page` (ids of 1 or more, as texts).
    std::vector<std::string> favoritesOfPage(int page) const;
    // Writes the favourite list: `ordered` (ids of 1 or more), then every
    // other entry of the stored list.
    void storeFavorites(std::vector<std::string> ordered);
    void showRightButton();

    kit::Value subData_ = kit::Value::array();
    int totalSubs_ = 0;
    int subCurrentPage_ = 1;
    kit::Value forumData_ = kit::Value::array();
    int totalForums_ = 0;
    int forumsCurrentPage_ = 1;
    int currentPage_ = 1;
    // The favourites the forum list was asked for, in their stored order,
    // and those of the rows it shows.
    std::vector<std::string> requestedForumIDs_;
    std::vector<std::string> shownForumIDs_;
    std::shared_ptr<PageTabStrip> pageTabStrip_;
    std::shared_ptr<kit::TabStrip> threadsForumsBar_;
    std::shared_ptr<kit::View> header_;
    std::shared_ptr<kit::Label> loggedOutLabel_;
    bool reloadOnAppear_ = false;
    int pageMode_ = 0;
    std::weak_ptr<ThreadSummaryTableItem> tappedItem_;
    std::shared_ptr<kit::BarButtonItem> threadSubRightButton_;
    std::shared_ptr<kit::BarButtonItem> forumSubRightButton_;
    std::shared_ptr<kit::ActionSheet> menu_;
    ReplyHandler replies_;
    kit::ObserverToken refreshObserver_;
    kit::ObserverToken reloadObserver_;
};

}
