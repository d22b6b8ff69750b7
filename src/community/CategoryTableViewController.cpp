/*
 * Drives one list of the forum directory: a category level (the top level is id 0), or the new,
 * popular or search list, chosen by the route's id. It asks the central service for categories and
 * forums through the reply handler and keeps the raw arrays. On every reply it rebuilds all rows
 * from those arrays, adding a "Load More Forums" row while fewer forums are held than the reply's
 * total. Paging rests on currentPage_: a reload asks for all pages so far in one request, while
 * load more fetches the next page and appends it. Opening a forum records it in the data manager,
 * with this list as the exit route.
 */
#include "community/CategoryTableViewController.h"

#include "community/CategoryTableDataSource.h"
#include "community/CategoryTableDelegate.h"
#include "community/CategoryTableItem.h"
#include "core/BuildSettings.h"
#include "core/ButtonTableItem.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumStore.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableView.h"

#include <cmath>

namespace cq {

namespace {

constexpr double kSearchBarHeight = 40;

// The integer id of a record, when it has one (a number or decimal text).
std::optional<int> recordID(const kit::Value& record)
{
    return ForumStore::forumIDFromValue(record["id"]);
}

std::string text(const kit::Value& value)
{
    // Nil becomes empty text, so missing fields show and are stored as empty strings.
    return value.isNil() ? std::string() : value.stringValue();
}

}

std::shared_ptr<CategoryTableViewController> CategoryTableViewController::initWithCategoryID(
    const std::string& categoryID, const kit::Value& query)
{
    return std::make_shared<CategoryTableViewController>(categoryID, query);
}

// replies_ is built from handling(), whose callbacks capture a raw this; they hold only while
// replies_ stays a member of this controller.
CategoryTableViewController::CategoryTableViewController(const std::string& categoryID, const kit::Value& query)
    : replies_(handling())
{
    setVariableHeightRows(true);
    setShowTableShadows(true);
    // Any id other than new, popular and search is taken as a category id.
    if (categoryID == "new") {
        catMode_ = kNewMode;
        setTitle(kit::localized("New Arrivals"));
        tabBarItem()->setImage("tabStar.png");
    } else if (categoryID == "popular") {
        catMode_ = kPopularMode;
        setTitle(kit::localized("Popular"));
        navigationItem().setTitle(kit::localized("Popular Forums"));
        tabBarItem()->setImage("tabPopular.png");
    } else if (categoryID == "search") {
        catMode_ = kSearchMode;
        setTitle(kit::localized("Search"));
        tabBarItem()->setImage("tabSearch.png");
    } else {
        catMode_ = kCategoryMode;
        // Ids travel into routes and requests: anything but a whole number
        // is the top level.
        auto id = ForumStore::forumIDFromValue(kit::Value(categoryID));
        // For example, "12" gives 12, while "-3" and "0" both give 0, the top level.
        categoryID_ = id && *id > 0 ? *id : 0;
        const auto& title = query["title"];
        // Only an untitled level sets the navigation title and tab image. A category opened from a
        // row takes that row's name as its title.
        if (title.isString() && !title.string().empty()) {
            setTitle(title.string());
        } else {
            setTitle(kit::localized("Categories"));
            navigationItem().setTitle(kit::localized("Browse Categories"));
            tabBarItem()->setImage("tabForums.png");
        }
    }
}

// The reply handler goes with the screen and cancels what is running.
CategoryTableViewController::~CategoryTableViewController()
{
    // Clearing the delegate leaves the search bar with no link to a controller that is going away.
    if (searchBar_)
        searchBar_->setDelegate({});
}

std::shared_ptr<CategoryTableViewController> CategoryTableViewController::self()
{
    return std::static_pointer_cast<CategoryTableViewController>(selfController());
}

ReplyHandler::Handling CategoryTableViewController::handling()
{
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { replyArrived(request, reply); };
    // hideLoading removes the activity label when a request ends.
    h.hideLoading = [this] { showLoading(false); };
    return h;
}

std::string CategoryTableViewController::listURL() const
{
    // This list's route is stored as a forum's parentURL, so leaving that forum comes back here.
    switch (catMode_) {
    case kNewMode:
        return "lk://categoryTableView/new";
    case kPopularMode:
        return "lk://categoryTableView/popular";
    case kSearchMode:
        return "lk://categoryTableView/search";
    default:
        return kit::format("lk://categoryTableView/%d", { kit::arg(categoryID_) });
    }
}

// ---- Appearance -------------------------------------------------------------

void CategoryTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // No separator lines below the last row.
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);

    // A list with category id 0 gets a Back button that leaves the directory through exitPressed.
    if (categoryID_ == 0) {
        auto back = kit::BarButtonItem::withTitle(kit::localized("Back"), kit::BarButtonItem::Style::Bordered);
        back->setTarget(self(), &CategoryTableViewController::exitPressed);
        navigationItem().setLeftBarButtonItem(back);
    }

    if (catMode_ == kSearchMode) {
        searchBar_ = std::make_shared<kit::SearchBar>();
        searchBar_->setTintColor(kit::StyleSheet::global()->navigationBarTintColor());
        searchBar_->setShowsCancelButton(false);
        searchBar_->setDelegate(std::weak_ptr<kit::SearchBarDelegate>(self()));
        view()->addSubview(searchBar_);
        // This places the bar above the table before any search has run.
        updateRotate();
        // Nothing is loaded until the user searches.
        setDataSource(std::make_shared<CategoryTableDataSource>());
        return;
    }
    reloadPressed();
}

void CategoryTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // Each list shows its navigation controller's bar while on screen and hides it again when it
    // leaves.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void CategoryTableViewController::viewWillDisappear(bool animated)
{
    TableViewController::viewWillDisappear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

bool CategoryTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void CategoryTableViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    TableViewController::didRotateFromInterfaceOrientation(from);
    updateRotate();
    reload();
}

void CategoryTableViewController::updateRotate()
{
    if (!searchBar_)
        return;
    const auto bounds = view()->bounds();
    searchBar_->setFrame({ 0, 0, bounds.width, kSearchBarHeight });
    // The table starts below the 40-point search bar, and its height never goes negative: a
    // 30-point view gives a table 0 points high.
    tableView()->setFrame({ 0, kSearchBarHeight, bounds.width, std::max(0.0, bounds.height - kSearchBarHeight) });
    layoutOverlayView();
}

void CategoryTableViewController::showLoading(bool show)
{
    // Passing null removes the loading view.
    setLoadingView(show ? std::make_shared<kit::ActivityLabel>(kit::ActivityLabel::Style::BlackBezel,
                              kit::localized("Loading..."))
                        : nullptr);
}

std::shared_ptr<kit::TableViewDelegate> CategoryTableViewController::createDelegate()
{
    return std::make_shared<CategoryTableDelegate>(self());
}

// ---- Requests ---------------------------------------------------------------

std::shared_ptr<CQFormDataRequest> CategoryTableViewController::makeRequest(int tag, int page, int perpage, bool debug)
{
    // The tag (reload or load more) is stored as the request mode, which send and replyArrived use
    // to tell the two apart.
    auto request = CQFormDataRequest::requestWithURL(BuildSettings::current().centralRequestURL());
    request->setMode(tag);
    // debug is posted only when the caller asks for it and the build is a debug build.
    if (debug && cqIsDebug)
        request->setPostValue("debug", 1);
    if (catMode_ == kSearchMode) {
        request->setPostValue("cmd", "search_forums");
        request->setPostValue("search", searchBar_ ? searchBar_->text() : std::string());
    } else {
        request->setPostValue("cmd", "get_forums");
        // The new and popular lists send a type, while category lists send the order chosen on the
        // sort bar.
        if (catMode_ == kNewMode)
            request->setPostValue("type", "new");
        else if (catMode_ == kPopularMode)
            request->setPostValue("type", "popular");
        else
            request->setPostValue("sort", sortMode_);
        // The id is sent for the new and popular lists as well, carrying categoryID_.
        request->setPostValue("id", categoryID_);
    }
    request->setPostValue("page", page);
    request->setPostValue("perpage", perpage);
    return request;
}

bool CategoryTableViewController::send(std::shared_ptr<CQFormDataRequest> request)
{
    // A list that starts over drops what is still on its way (the reply
    // handler's rule), so a late page of the old order or search never
    // joins the new rows; a page is added only to a list that is here.
    const bool more = request->mode() == kLoadMoreTag;
    // When the handler refuses, no loading view appears and the caller gets false, so
    // loadMoreForums keeps its page and its rows.
    if (!(more ? replies_.sendMore("forums", std::move(request)) : replies_.sendList("forums", std::move(request))))
        return false;
    showLoading(true);
    return true;
}

void CategoryTableViewController::reloadPressed()
{
    // The search list has nothing to load again before the first search.
    if (catMode_ == kSearchMode && (!searchBar_ || searchBar_->text().empty()))
        return;
    // A reload fetches every page shown so far at once. With 20 per fetch on page 3, it asks for
    // page 1 with 60 per page, keeping the list as long as it was.
    const int perFetch = DataManager::sharedDataManager().pThreadsPerFetch();
    send(makeRequest(kReloadTag, 1, perFetch * currentPage_, true));
}

void CategoryTableViewController::loadMoreForums()
{
    if (!send(makeRequest(kLoadMoreTag, currentPage_ + 1, DataManager::sharedDataManager().pThreadsPerFetch(), true)))
        return;
    // The page advances only once the request has been accepted.
    ++currentPage_;
    if (auto list = std::dynamic_pointer_cast<CategoryTableDataSource>(dataSource()); list && !list->items().empty()) {
        // The last row, the Load More row, is removed while the next page is on its way.
        // replyArrived then rebuilds all rows, adding a new Load More row if forums remain.
        list->items().pop_back();
        reload();
    }
}

void CategoryTableViewController::sortChanged(kit::Control& sender)
{
    auto segments = dynamic_cast<kit::SegmentedControl*>(&sender);
    const int index = segments ? segments->selectedSegmentIndex() : 0;
    // Segment 1 sorts by date and segment 2 by name. Anything else, including segment 0 or a
    // sender that is not a segmented control, sorts by popularity. The list then restarts at page
    // 1.
    sortMode_ = index == 1 ? "date" : index == 2 ? "name" : "popular";
    currentPage_ = 1;
    reloadPressed();
}

void CategoryTableViewController::replyArrived(CQFormDataRequest& request, const kit::Value& reply)
{
    const auto& data = reply["data"];
    // A page of more forums is appended, while the categories and the total stay as the first
    // reply left them.
    if (request.mode() == kLoadMoreTag) {
        for (const auto& forum : data["forums"].items())
            forumData_.push(forum);
    } else {
        // Fields that are not arrays become empty lists, so a malformed reply empties the list
        // rather than keeping the old rows.
        catData_ = data["cats"].isArray() ? data["cats"] : kit::Value::array();
        forumData_ = data["forums"].isArray() ? data["forums"] : kit::Value::array();
        totalForums_ = data["total_forums"].intValue();
        // The sort bar is added only once, to a category list, on the first reply that has forums.
        if (catMode_ == kCategoryMode && forumData_.size() > 0 && !sortBar_)
            addSortBar();
    }
    updateTableWithData();
}

void CategoryTableViewController::addSortBar()
{
    // The segment order must match sortChanged's mapping: Popular 0, Date 1, Name 2.
    sortControl_ = std::make_shared<kit::SegmentedControl>(std::vector<std::string> {
        kit::localized("Popular"), kit::localized("Date"), kit::localized("Name") });
    sortControl_->setStyle(kit::SegmentedControl::Style::Bar);
    sortControl_->setSelectedSegmentIndex(0);
    sortControl_->addTarget(self(), &CategoryTableViewController::sortChanged, kit::ControlEvent::ValueChanged);

    sortBar_ = std::make_shared<kit::Toolbar>();
    sortBar_->setBarStyle(kit::Toolbar::BarStyle::Default);
    sortBar_->setTintColor(DataManager::sharedDataManager().navbarTint());
    sortBar_->sizeToFit();
    sortBar_->setItems({ kit::BarButtonItem::flexibleSpace(), kit::BarButtonItem::withCustomView(sortControl_),
        kit::BarButtonItem::flexibleSpace() });
    // The bar is the table's header, so it scrolls with the rows.
    tableView()->setTableHeaderView(sortBar_);
}

// ---- Rows -------------------------------------------------------------------

void CategoryTableViewController::updateTableWithData()
{
    std::vector<std::shared_ptr<kit::Object>> items;
    if (catMode_ == kCategoryMode) {
        // Category rows come first and appear only in category lists; unlike forum ids, category
        // id 0 is accepted.
        for (const auto& cat : catData_.items()) {
            auto id = recordID(cat);
            if (!id || *id < 0) {
                kit::Log::warning("Directory: a category without a whole-number id is left out");
                continue;
            }
            std::optional<std::string> icon;
            if (cat["iconurl"].isString())
                icon = cat["iconurl"].string();
            // The empty query makes this a category row, and its route opens that category's own
            // list.
            items.push_back(CategoryTableItem::itemWithName(text(cat["name"]), text(cat["desc"]), icon,
                kit::format("lk://categoryTableView/%d", { kit::arg(*id) }), {}));
        }
    }
    const std::string central = BuildSettings::current().centralURL;
    for (const auto& forum : forumData_.items()) {
        auto id = recordID(forum);
        // Ids below 1 are the launcher's own tiles, never a forum.
        if (!id || *id < 1) {
            kit::Log::warning("Directory: a forum without a whole-number id is left out");
            continue;
        }
        kit::Value query = kit::Value::object();
        query.set("forumID", *id);
        query.set("forumURL", text(forum["forum_url"]));
        query.set("forumName", text(forum["name"]));
        // The forum row carries this list's route, which becomes the exit URL when the forum
        // opens.
        query.set("parentURL", listURL());
        // Forum icons are loaded from icon.php on the central site, by forum id.
        items.push_back(CategoryTableItem::itemWithName(text(forum["name"]), text(forum["desc"]),
            kit::format("%@/icon.php?id=%d", { kit::arg(central), kit::arg(*id) }),
            kit::format("lk://forumTabBar/%d", { kit::arg(*id) }), std::move(query)));
    }

    const int received = static_cast<int>(forumData_.size());
    // Forums skipped above for a bad id still count as received when compared with the total.
    if (received < totalForums_) {
        // perFetch is at least 1, so the page count below never divides by zero.
        const int perFetch = std::max(1, DataManager::sharedDataManager().pThreadsPerFetch());
        // Totals below 2 use the singular words.
        const bool one = totalForums_ < 2;
        const char* where = catMode_ == kSearchMode ? "matching this search"
            : catMode_ == kCategoryMode             ? "in this category"
                                                    : "in this group";
        auto more = ButtonTableItem::itemCenterButtonText(&CategoryTableViewController::loadMoreForums, self(),
            kit::localized("Load More Forums"));
        // For example, 45 forums at 20 per fetch, on page 1, read "page 1 of 3", since ceil(45 /
        // 20) is 3.
        more->setCaption(kit::format("%@ %d %@ %0.0f.\n%@ %@ %d %@ %@.",
            { kit::arg(kit::localized("You are on page")), kit::arg(currentPage_), kit::arg(kit::localized("of")),
                kit::arg(std::ceil(static_cast<double>(totalForums_) / perFetch)), kit::arg(kit::localized("There")),
                kit::arg(kit::localized(one ? "__CQ_IS" : "__CQ_ARE")), kit::arg(totalForums_),
                kit::arg(kit::localized(one ? "__CQ_FORUM" : "__CQ_FORUMS")), kit::arg(kit::localized(where)) }));
        items.push_back(more);
    }
    // Every rebuild installs a new data source in place of the old rows.
    setDataSource(std::make_shared<CategoryTableDataSource>(std::move(items)));
}

// ---- Opening and leaving forums ----------------------------------------------

void CategoryTableViewController::openForum(const CategoryTableItem& item, const std::optional<kit::Image>& icon)
{
    auto& hub = DataManager::sharedDataManager();
    const auto& query = item.query();
    // A row without a usable forum id opens nothing.
    auto forumID = ForumStore::forumIDFromValue(query["forumID"]);
    if (!forumID)
        return;
    // The favourites as the store holds them now: the user may have changed
    // them since this row was made.
    auto stored = hub.getForumInfoForForumID(*forumID);
    const std::string favs = stored["favs"].isString() ? stored["favs"].string() : std::string();
    // Without a loaded picture the stored icon stays as it is.
    std::optional<kit::Bytes> iconData = icon ? icon->pngData() : std::nullopt;
    if (!iconData && stored["iconData"].isData())
        iconData = stored["iconData"].data();
    // A forum whose address moved to another host keeps its stored
    // credentials, but the store hands them out only for their own origin.
    hub.cacheForumInfo(*forumID, text(query["forumName"]), text(query["forumURL"]), favs, iconData);
    // Leaving the forum returns to the list this row came from.
    hub.setExitURL(text(query["parentURL"]));
    kit::Navigator::global()->open(item.URL(), {}, true);
}

void CategoryTableViewController::exitPressed()
{
    // The directory is a tab bar screen inside the outer navigation.
    auto tabs = tabBarController();
    auto outer = tabs ? tabs->navigationController() : nullptr;
    // The pop happens only while the tab screen is on top of the outer navigation, so a second
    // tap, or a screen pushed above it, does nothing.
    if (outer && outer->topViewController() == tabs)
        outer->popViewController(true);
}

void CategoryTableViewController::backPressed()
{
    // The forum session is logged out before the screens above this list are popped.
    DataManager::sharedDataManager().forumLogout();
    // The forum's shell, and whatever it left above it, goes.
    if (auto nav = navigationController())
        nav->popToViewController(this, true);
}

// ---- Search -------------------------------------------------------------------

bool CategoryTableViewController::searchBarShouldBeginEditing(kit::SearchBar& bar)
{
    // The cancel button shows only while the bar is being edited.
    bar.setShowsCancelButton(true, true);
    return true;
}

bool CategoryTableViewController::searchBarShouldEndEditing(kit::SearchBar& bar)
{
    bar.setShowsCancelButton(false, true);
    return true;
}

void CategoryTableViewController::searchBarTextDidEndEditing(kit::SearchBar& bar)
{
    // An empty search sends nothing, and the old rows stay.
    if (!bar.text().empty()) {
        currentPage_ = 1;
        // A search sends no "debug".
        send(makeRequest(kReloadTag, 1, DataManager::sharedDataManager().pThreadsPerFetch(), false));
    }
    bar.resignFirstResponder();
}

// The search and cancel buttons only take the keyboard away: the end of the
// editing that follows searches, once.
void CategoryTableViewController::searchBarSearchButtonClicked(kit::SearchBar& bar)
{
    bar.resignFirstResponder();
}

void CategoryTableViewController::searchBarCancelButtonClicked(kit::SearchBar& bar)
{
    bar.resignFirstResponder();
}

}
