#include "community/HomeViewController.h"

#include "community/LauncherIcon.h"
#include "community/LauncherRecords.h"
#include "core/BuildSettings.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/PopupNoticeViewController.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/UserDefaults.h"
#include "kit/net/FormRequest.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"

#include <cstdlib>

namespace cq {

namespace {

constexpr double kStatusBarHeight = 20;

// The badge report is one of the commands on the push account. It states a
// total, which the next refresh states afresh: a new refresh drops the old
// report rather than letting it run on and hold back the new one.
const ReplyHandler::Command kPushAccountCommand = [] {
    ReplyHandler::Command command { "push", "push account" };
    command.repeatable = true;
    return command;
}();

// The application frame: the screen in the current orientation below the
// status bar.
kit::Size applicationFrameSize()
{
    const auto screen = kit::Device::current().screenSize();
    return { screen.width, screen.height - kStatusBarHeight };
}

std::string text(const kit::Value& value)
{
    return value.isNil() ? std::string() : value.stringValue();
}

// The store's favourites of a forum, "-1" (the forum itself) when it has none.
std::string storedFavs(int forumID)
{
    const kit::Value stored = DataManager::sharedDataManager().getForumInfoForForumID(forumID);
    return stored["favs"].isString() ? stored["favs"].string() : std::string("-1");
}

// A favourite list ("-1,12,30") without every entry equal to `entry`.
std::string favouritesWithout(const std::string& favs, const std::string& entry)
{
    std::string kept;
    std::size_t from = 0;
    while (!favs.empty()) {
        const auto comma = favs.find(',', from);
        const std::string part = favs.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (part != entry)
            kept += (kept.empty() ? "" : ",") + part;
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return kept;
}

}

std::shared_ptr<HomeViewController> HomeViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    auto home = std::make_shared<HomeViewController>();
    home->start();
    return home;
}

HomeViewController::HomeViewController()
    : queue_(kit::RequestQueue::create(kMaxConcurrentRequests))
    , counts_(countsHandling())
    , reports_(reportHandling())
{
    counts_.sendThrough(queue_);
    setTitle(kit::localized("Colloquo"));
}

HomeViewController::~HomeViewController()
{
    if (launcherView_)
        launcherView_->setDelegate({});
    queue_->clearDelegate();
    queue_->cancelAllOperations();
}

std::shared_ptr<HomeViewController> HomeViewController::self()
{
    return std::static_pointer_cast<HomeViewController>(selfController());
}

void HomeViewController::start()
{
    auto me = self();
    queue_->setDelegate(std::weak_ptr<kit::RequestQueueDelegate>(me));
    std::weak_ptr<HomeViewController> weak = me;
    favoriteObserver_ = kit::NotificationCenter::defaultCenter().addObserver("favoriteChanged",
        [weak](const kit::Notification& note) {
            if (auto home = weak.lock())
                home->favoriteChanged(note.object);
        });
}

int HomeViewController::columnCount(kit::Orientation orientation)
{
    const bool landscape = kit::isLandscape(orientation);
    if (kit::Device::current().isTablet())
        return landscape ? 5 : 4;
    return landscape ? 6 : 3;
}

// ---- Building -----------------------------------------------------------------

void HomeViewController::loadView()
{
    kit::ViewController::loadView();
    initialLoad();
}

void HomeViewController::initialLoad()
{
    view()->setBackgroundColor(kit::Color::black());
    std::weak_ptr<HomeViewController> weak = self();
    foregroundObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::Application::kWillEnterForegroundNotification, [weak](const kit::Notification&) {
            if (auto home = weak.lock())
                home->applicationWillEnterForeground();
        });
    restoreButtons();

    auto& defaults = kit::UserDefaults::standard();
    if (!defaults.objectForKey(LauncherRecords::kDefaultsKey).exists()) {
        defaults.setObject(LauncherRecords::kDefaultsKey, LauncherRecords::firstRunRecords());
        defaults.synchronize();
        const auto support = defaults.objectForKey(LauncherRecords::kDefaultsKey)[2];
        std::optional<kit::Bytes> icon;
        if (support["forumIcon"].isData())
            icon = support["forumIcon"].data();
        DataManager::sharedDataManager().cacheForumInfo(LauncherRecords::kSupportID,
            std::string(LauncherRecords::kSupportForumName), text(support["forumURL"]), std::string("-1"), icon);
    }
    auto records = defaults.objectForKey(LauncherRecords::kDefaultsKey);

    const auto size = applicationFrameSize();
    launcherView_ = std::make_shared<kit::LauncherView>(kit::Rect { 0, 0, size.width, size.height - 44 });
    launcherView_->setColumnCount(columnCount(kit::Device::current().orientation));
    launcherView_->setDelegate(std::weak_ptr<kit::LauncherViewDelegate>(self()));
    launcherView_->setBackgroundColor(kit::Color::black());
    launcherView_->setPages(LauncherRecords::pagesForRecords(records.isArray() ? records : kit::Value::array()));
    view()->addSubview(launcherView_);
}

void HomeViewController::updateRotate()
{
    if (!launcherView_)
        return;
    const auto size = applicationFrameSize();
    launcherView_->setFrame({ 0, 0, size.width, size.height - 44 });
    launcherView_->scrollView()->setFrame({ 0, 0, size.width, size.height - 64 });
    launcherView_->setColumnCount(columnCount(kit::Device::current().orientation));
}

// ---- Appearance -----------------------------------------------------------------

void HomeViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    updateRotate();
}

void HomeViewController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    auto keep = self();
    if (queue_->requestsCount() == 0)
        updateBadges(false);
    auto& defaults = kit::UserDefaults::standard();
    if (!defaults.boolForKey("CQ_SHOWN_PUSH_NOTICE")) {
        defaults.setObject("CQ_SHOWN_PUSH_NOTICE", true);
        defaults.synchronize();
        auto notice = std::make_shared<PopupNoticeViewController>();
        notice->setType(PopupNoticeViewController::kFirstRunNotice);
        presentModalViewController(notice, true);
    } else {
        DataManager::sharedDataManager().showChanged(keep);
    }
}

void HomeViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

bool HomeViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void HomeViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::ViewController::didRotateFromInterfaceOrientation(from);
    updateRotate();
}

// ---- Buttons ----------------------------------------------------------------------

void HomeViewController::restoreButtons()
{
    std::shared_ptr<kit::BarButtonItem> item;
    if (editing_) {
        item = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Done);
        std::weak_ptr<kit::LauncherView> launcher = launcherView_;
        item->setTarget(self(), [launcher](kit::BarButtonItem&) {
            if (auto grid = launcher.lock())
                grid->setEditing(false);
        });
    } else {
        item = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
        item->setTarget(self(), &HomeViewController::reloadPressed);
    }
    navigationItem().setRightBarButtonItem(item);
}

void HomeViewController::showSpinner()
{
    auto spinner = std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::White, std::string());
    spinner->setFrame({ 0, 0, 20, 20 });
    navigationItem().setRightBarButtonItem(kit::BarButtonItem::withCustomView(spinner));
}

void HomeViewController::reloadPressed()
{
    updateBadges(true);
}

// ---- Refresh ------------------------------------------------------------------------

void HomeViewController::cancelRefresh()
{
    // Silent: nothing of the old refresh reports any more.
    queue_->cancelAllOperations();
    icons_.clear();
    counts_.cancelAll();
    reports_.cancelAll();
}

void HomeViewController::updateBadges(bool fetchIcons)
{
    auto& hub = DataManager::sharedDataManager();
    kit::Application::shared().setIconBadgeNumber(0);
    if (launcherView_) {
        for (const auto& page : launcherView_->pages())
            for (const auto& tile : page)
                tile->setBadgeNumber(0);
    }
    cancelRefresh();
    totalNotifications_ = 0;
    alertsShown_.clear();
    showSpinner();

    const auto records = kit::UserDefaults::standard().objectForKey(LauncherRecords::kDefaultsKey);
    pushedForums_.clear();
    std::set<int> iconsAsked;
    const std::string central = BuildSettings::current().centralURL;
    for (const auto& record : records.items()) {
        auto forumID = LauncherRecords::forumID(record);
        if (!forumID || *forumID <= 0)
            continue;
        // One icon per forum, however many of its sub-forums have tiles.
        if (fetchIcons && iconsAsked.insert(*forumID).second) {
            auto icon = kit::FormRequest::create(central + "/icon.php");
            icon->setNumberOfTimesToRetryOnTimeout(0);
            icon->setPostValue("id", std::to_string(*forumID));
            icons_[icon.get()] = *forumID;
            queue_->addOperation(icon);
        }
        if (!hub.pPollFavorites())
            continue;
        auto credentials = hub.credentialsForForum(*forumID);
        if (!credentials || credentials->username.empty() || credentials->password.empty())
            continue;
        const auto stored = hub.getForumInfoForForumID(*forumID);
        const auto& url = stored["forumURL"];
        auto storedID = LauncherRecords::forumID(stored);
        if (!url.isString() || url.string().empty() || !storedID || !pushedForums_.insert(*storedID).second)
            continue;
        auto counts = CQFormDataRequest::requestWithURL(url.string() + "/colloquo/request.php");
        counts->setNumberOfTimesToRetryOnTimeout(0);
        counts->setPostValue("cmd", "get_new_updates");
        counts->setPostValue("username", credentials->username);
        counts->setPostValue("password", credentials->password);
        if (hub.usingPush()) {
            counts->setPostValue("cq_username", hub.pushUserName());
            if (cqIsBranded)
                counts->setPostValue("cq_b", 1);
        }
        counts->setPostValue("fid", *forumID);
        counts_.send(std::move(counts));
    }
    if (queue_->requestsCount() > 0)
        queue_->go();
    else
        doneWithQueue();
}

void HomeViewController::queueRequestFinished(const std::shared_ptr<kit::FormRequest>& request)
{
    auto it = icons_.find(request.get());
    if (it == icons_.end())
        return;
    const int forumID = it->second;
    icons_.erase(it);
    auto keep = self();
    iconArrived(forumID, *request);
}

void HomeViewController::iconArrived(int forumID, const kit::FormRequest& request)
{
    const auto& bytes = request.responseData();
    // Only a picture replaces an icon: an error page does not. Every tile of
    // the forum shows it, sub-forums' tiles too.
    auto image = request.responseStatusCode() == 200 ? LauncherIcon::fromBytes(bytes) : std::nullopt;
    if (image && launcherView_) {
        std::optional<kit::Value> record;
        for (const auto& page : launcherView_->pages()) {
            for (const auto& tile : page) {
                if (LauncherRecords::forumID(tile->rawData()) != forumID)
                    continue;
                tile->setRawImage(image);
                kit::Value data = tile->rawData();
                data.set("forumIcon", bytes);
                tile->setRawData(data);
                if (!record)
                    record = data;
            }
        }
        if (record) {
            DataManager::sharedDataManager().cacheForumInfo(forumID, text((*record)["forumName"]),
                text((*record)["forumURL"]), storedFavs(forumID), bytes);
        }
    }
    saveLauncherViewToPrefs();
}

void HomeViewController::countsArrived(int forumID, const kit::Value& reply)
{
    auto& hub = DataManager::sharedDataManager();
    const auto& data = reply["data"];
    int count = 0;
    if (hub.pIncludePMs())
        count += data["pm_notices"].intValue();
    if (hub.pIncludeSubs())
        count += data["sub_notices"].intValue();
    auto tile = findLauncherItemForForumID(forumID);
    if (!tile)
        return;
    if (count <= 0) {
        tile->setBadgeNumber(0);
    } else {
        tile->setBadgeNumber(count);
        totalNotifications_ += count;
    }
}

bool HomeViewController::shownAlready(const std::string& title, const std::string& message)
{
    return !alertsShown_.insert(title + '\n' + message).second;
}

void HomeViewController::requestFailed(const std::shared_ptr<kit::FormRequest>& request)
{
    if (!icons_.erase(request.get()))
        return;
    const auto& error = request->error();
    kit::Log::info(kit::format("Launcher: an icon request failed: %@",
        { kit::arg(error ? error->underlyingOrDescription() : std::string("unknown error")) }));
}

void HomeViewController::queueFinished(const std::shared_ptr<kit::RequestQueue>&)
{
    doneWithQueue();
}

void HomeViewController::doneWithQueue()
{
    auto& hub = DataManager::sharedDataManager();
    // A sign-in, creation or sign-out of the account that is out decides
    // what the account is: the report waits for the next refresh.
    if (hub.usingPush() && !ReplyHandler::isOut(kPushAccountCommand)) {
        auto report = CQFormDataRequest::requestWithURL(BuildSettings::current().centralRequestURL());
        report->setPostValue("cmd", "push");
        report->setPostValue("username", hub.pushUserName());
        report->setPostValue("password", hub.pushPassword());
        report->setPostValue("token", hub.deviceToken());
        report->setPostValue("notices", totalNotifications_);
        report->setPostValue("active", 1);
        reports_.sendCommand(kPushAccountCommand, std::move(report));
    } else {
        restoreButtons();
    }
    kit::Application::shared().setIconBadgeNumber(totalNotifications_);
}

// A forum's refusal and an unreadable reply show, once per refresh however
// many forums answer alike; a count that got no reply is only logged. The
// reply finds its tile by the forum its request asked.
ReplyHandler::Handling HomeViewController::countsHandling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) {
        const int forumID = std::atoi(request.getPostValueForKey("fid").value_or("0").c_str());
        countsArrived(forumID, reply);
    };
    h.ownsFailure = [this](CQFormDataRequest& request, const kit::Value& reply) {
        // A refused pair is forgotten, as the forum's shell does: kept, every
        // refresh would send it again.
        const int forumID = std::atoi(request.getPostValueForKey("fid").value_or("0").c_str());
        DataManager::sharedDataManager().forgetRefusedCredentials(forumID, request.getPostValueForKey("username"),
            request.getPostValueForKey("password"));
        return shownAlready(kit::localized("Error"), reply["message"].stringValue());
    };
    // Its report says the same whatever the forum.
    h.ownsUnreadable = [this](CQFormDataRequest&) { return shownAlready(kit::localized("Parse Error"), {}); };
    h.logsFailuresAs = "The launcher's count request";
    h.showsRefusals = true;
    return h;
}

// Its refusal and an unreadable reply show; a report that got no reply is
// only logged, as the counts' failures are.
ReplyHandler::Handling HomeViewController::reportHandling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest&, const kit::Value& reply) { reportAnswered(reply); };
    h.hideLoading = [this] { restoreButtons(); };
    h.ownsFailure = [](CQFormDataRequest& request, const kit::Value&) {
        DataManager::sharedDataManager().forgetRefusedPush(request.getPostValueForKey("username"), request.getPostValueForKey("password"));
        return false;
    };
    h.logsFailuresAs = "The launcher's badge report";
    h.showsRefusals = true;
    return h;
}

void HomeViewController::reportAnswered(const kit::Value& reply)
{
    const auto& verified = reply["data"]["verified"];
    if (!verified.isNil() && !verified.boolValue()) {
        DataManager::sharedDataManager().setPushVerified(false);
        std::string message = kit::localized(
            "You have not yet verified your Colloquo push notification account.  Please check your e-mail and "
            "click the link in the verification e-mail.  If you did not receive the e-mail, log into your "
            "account at ");
        // The account's own state: it shows whatever the counts said.
        kit::AlertView::make({}, message + BuildSettings::current().centralURL + ".", {}, kit::localized("OK"))->show();
    }
}

// ---- The foreground ------------------------------------------------------------------

void HomeViewController::applicationWillEnterForeground()
{
    if (waitingForRefresh_ || queue_->requestsCount() > 0)
        return;
    waitingForRefresh_ = true;
    std::weak_ptr<HomeViewController> weak = self();
    foregroundTimer_ = kit::RunLoop::main().after(kForegroundRefreshDelay, [weak] {
        if (auto home = weak.lock())
            home->updateBadgesOnForeground();
    });
}

void HomeViewController::updateBadgesOnForeground()
{
    waitingForRefresh_ = false;
    updateBadges(false);
}

// ---- Tiles ------------------------------------------------------------------------------

std::shared_ptr<kit::LauncherItem> HomeViewController::findLauncherItemForForumID(int forumID) const
{
    if (!launcherView_)
        return nullptr;
    for (const auto& page : launcherView_->pages())
        for (const auto& tile : page)
            if (LauncherRecords::forumID(tile->rawData()) == forumID)
                return tile;
    return nullptr;
}

void HomeViewController::saveLauncherViewToPrefs()
{
    if (!launcherView_)
        return;
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject(LauncherRecords::kDefaultsKey, LauncherRecords::recordsForPages(launcherView_->pages()));
    defaults.synchronize();
}

void HomeViewController::launcherViewDidSelectItem(kit::LauncherView&, kit::LauncherItem& item)
{
    if (item.url().empty())
        return;
    auto& hub = DataManager::sharedDataManager();
    const kit::Value record = item.rawData();
    auto forumID = LauncherRecords::forumID(record);
    // The directory and settings tiles are no forums: they get no row.
    if (forumID && *forumID >= 1) {
        std::optional<kit::Bytes> icon;
        if (record["forumIcon"].isData())
            icon = record["forumIcon"].data();
        else if (auto stored = hub.getForumInfoForForumID(*forumID)["iconData"]; stored.isData())
            icon = stored.data();
        hub.cacheForumInfo(*forumID, text(record["forumName"]), text(record["forumURL"]), storedFavs(*forumID), icon);
    }
    hub.setExitURL("lk://home");
    kit::Value query;
    if (record["iconTitle"].isString() && !record["iconTitle"].string().empty()) {
        query = kit::Value::object();
        query.set("title", record["iconTitle"]);
    }
    const std::string url = item.url();
    kit::Navigator::global()->open(url, query, true);
}

void HomeViewController::launcherViewDidBeginEditing(kit::LauncherView&)
{
    editing_ = true;
    restoreButtons();
}

void HomeViewController::launcherViewDidEndEditing(kit::LauncherView&)
{
    editing_ = false;
    if (queue_->requestsCount() > 0)
        showSpinner();
    else
        restoreButtons();
    saveLauncherViewToPrefs();
}

void HomeViewController::launcherViewPreRemoveItem(kit::LauncherView& launcher, kit::LauncherItem& item)
{
    auto& hub = DataManager::sharedDataManager();
    const auto forumID = LauncherRecords::forumID(item.rawData());
    if (!forumID || *forumID < 1)
        return;
    auto stored = hub.getForumInfoForForumID(*forumID);
    if (stored.isObject()) {
        const std::string entry = item.rawData().has("subforumID")
            ? std::to_string(LauncherRecords::subforumID(item.rawData()))
            : std::string("-1");
        stored.set("favs", favouritesWithout(stored["favs"].isString() ? stored["favs"].string() : std::string(), entry));
        hub.cacheForumInfo(stored);
    }

    bool another = false;
    for (const auto& page : launcher.pages())
        for (const auto& tile : page)
            if (tile.get() != &item && LauncherRecords::forumID(tile->rawData()) == forumID)
                another = true;
    if (another || !hub.usingPush())
        return;
    const auto& url = stored["forumURL"];
    if (!url.isString() || url.string().empty())
        return;
    // The plug-in stops pushing to this user; nobody waits for its answer.
    auto request = kit::FormRequest::create(url.string() + "/colloquo/request.php");
    request->setPostValue("cmd", "remove_cq_user");
    request->setPostValue("cq_username", hub.pushUserName());
    ReplyHandler::sendUnwatched({ "remove_cq_user", url.string() }, std::move(request));
}

void HomeViewController::launcherViewDidRemoveItem(kit::LauncherView&, kit::LauncherItem&)
{
    saveLauncherViewToPrefs();
}

void HomeViewController::favoriteChanged(const kit::Value& change)
{
    if (!launcherView_) {
        // The tiles are built from the saved records when the view loads.
        view();
    }
    auto& hub = DataManager::sharedDataManager();
    auto forumID = LauncherRecords::forumID(change);
    if (forumID && change["favorite"].boolValue()) {
        auto stored = hub.getForumInfoForForumID(*forumID);
        auto storedID = LauncherRecords::forumID(stored);
        if (stored.isObject() && storedID) {
            const bool named = change["name"].isString();
            const std::string title = named ? change["name"].string() : text(stored["name"]);
            const int sub = LauncherRecords::subforumID(change);
            kit::Value record = kit::Value::object();
            record.set("forumName", text(stored["name"]));
            record.set("forumURL", text(stored["forumURL"]));
            record.set("forumID", *storedID);
            if (stored["iconData"].isData())
                record.set("forumIcon", stored["iconData"]);
            record.set("iconTitle", title);
            if (change.has("subforumID"))
                record.set("subforumID", std::to_string(sub));
            auto tile = LauncherRecords::tileForRecord(record);
            if (tile) {
                // A forum tile opens the forum; a sub-forum's opens that sub-forum.
                tile->setURL(named ? kit::format("lk://forumTabBar/%d-%d", { kit::arg(*storedID), kit::arg(sub) })
                                   : kit::format("lk://forumTabBar/%d", { kit::arg(*storedID) }));
                tile->setTitle(title);
                launcherView_->addItem(tile, false);
            }
        }
    } else if (forumID) {
        const bool bySubforum = change.has("subforumID");
        const int sub = LauncherRecords::subforumID(change);
        std::shared_ptr<kit::LauncherItem> match;
        for (const auto& page : launcherView_->pages()) {
            for (const auto& tile : page) {
                if (LauncherRecords::forumID(tile->rawData()) == forumID
                    && (!bySubforum || LauncherRecords::subforumID(tile->rawData()) == sub)) {
                    match = tile;
                    break;
                }
            }
            if (match)
                break;
        }
        if (match)
            launcherView_->removeItem(match, false);
    }
    saveLauncherViewToPrefs();
}

void HomeViewController::backPressed()
{
    DataManager::sharedDataManager().forumLogout();
    if (auto nav = navigationController()) {
        nav->popToViewController(this, true);
        nav->setNavigationBarHidden(false, true);
    }
}

}
