#pragma once

#include "core/ForumOpener.h"
#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Value.h"
#include "kit/net/RequestQueue.h"
#include "kit/net/RequestQueueDelegate.h"
#include "kit/ui/LauncherView.h"
#include "kit/ui/LauncherViewDelegate.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace kit {
class AlertView;
}

namespace cq {

class CQFormDataRequest;

// The start screen of the multi-forum edition ("lk://home", one for the
// program's life): the user's favourite forums and sub-forums as launcher
// tiles, with the directory, the settings and the support forum. A tap opens
// the forum's shell; leaving that forum comes back here (backPressed). The
// user rearranges and deletes tiles in the grid's edit mode; the tiles are
// kept under "CQ_FAVORITES".
//
// A refresh asks each favourite forum's plug-in for the member's unread
// counts ("get_new_updates") and the central service for fresh icons,
// through a queue of at most three requests; the counts become the tiles'
// badges and the application badge, and with the central push account in
// use their total is reported to the central service.
class HomeViewController : public kit::ViewController,
                           public kit::LauncherViewDelegate,
                           public kit::RequestQueueDelegate,
                           public ForumOpener {
public:
    static constexpr double kForegroundRefreshDelay = 2.0;
    static constexpr int kMaxConcurrentRequests = 3;

    static std::shared_ptr<HomeViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);
    HomeViewController();
    ~HomeViewController() override;

    // The grid's columns: 4 (portrait) or 5 on the tablet, 3 or 6 on the phone.
    static int columnCount(kit::Orientation orientation);

    const std::shared_ptr<kit::LauncherView>& launcherView() const { return launcherView_; }
    bool isEditing() const { return editing_; }
    const std::shared_ptr<kit::RequestQueue>& queue() const { return queue_; }
    int totalNotifications() const { return totalNotifications_; }
    bool waitingForRefresh() const { return waitingForRefresh_; }
    // The forums asked for counts in the current refresh.
    const std::set<int>& pushedForums() const { return pushedForums_; }

    void reloadPressed();
    // Refreshes the badges and, with `fetchIcons`, the icons. Whatever the
    // last refresh still runs is cancelled without a word.
    void updateBadges(bool fetchIcons);
    void doneWithQueue();
    void restoreButtons();
    // The first tile, page by page, whose record has that forum id.
    std::shared_ptr<kit::LauncherItem> findLauncherItemForForumID(int forumID) const;
    void saveLauncherViewToPrefs();
    // "favoriteChanged": {"forumID", "subforumID", "favorite", "name"}.
    void favoriteChanged(const kit::Value& change);
    void applicationWillEnterForeground();
    void updateBadgesOnForeground();
    void updateRotate();
    // The forum that a tile opened is left.
    void backPressed() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    void launcherViewDidSelectItem(kit::LauncherView& launcher, kit::LauncherItem& item) override;
    void launcherViewDidBeginEditing(kit::LauncherView& launcher) override;
    void launcherViewDidEndEditing(kit::LauncherView& launcher) override;
    void launcherViewPreRemoveItem(kit::LauncherView& launcher, kit::LauncherItem& item) override;
    void launcherViewDidRemoveItem(kit::LauncherView& launcher, kit::LauncherItem& item) override;

    // The queue's replies (the icons'; the counts' go to their handler).
    void queueRequestFinished(const std::shared_ptr<kit::FormRequest>& request) override;
    void queueFinished(const std::shared_ptr<kit::RequestQueue>& queue) override;
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override;

    std::string typeName() const override { return "HomeViewController"; }

private:
    std::shared_ptr<HomeViewController> self();
    ReplyHandler::Handling countsHandling();
    ReplyHandler::Handling reportHandling();
    void reportAnswered(const kit::Value& reply);
    void start();
    void initialLoad();
    void showSpinner();
    void iconArrived(int forumID, const kit::FormRequest& request);
    void countsArrived(int forumID, const kit::Value& reply);
    // True when this refresh showed that alert already: forums that fail
    // alike say it once. Otherwise notes it as shown.
    bool shownAlready(const std::string& title, const std::string& message);
    void cancelRefresh();

    std::shared_ptr<kit::LauncherView> launcherView_;
    bool editing_ = false;
    std::shared_ptr<kit::RequestQueue> queue_;
    // The icons, which are pictures rather than replies, by request.
    std::map<const kit::FormRequest*, int> icons_;
    // The count requests, started through the queue.
    ReplyHandler counts_;
    // The badge report, a command on the push account.
    ReplyHandler reports_;
    std::set<int> pushedForums_;
    int totalNotifications_ = 0;
    bool waitingForRefresh_ = false;
    // The alerts of this refresh, by title and message: forums that fail
    // alike show it once, and a different alert still shows.
    std::set<std::string> alertsShown_;
    kit::Timer foregroundTimer_;
    kit::ObserverToken favoriteObserver_;
    kit::ObserverToken foregroundObserver_;
};

}
