/*
 * Shows who is online on the forum. loadView adds a Refresh button and sends the "online" list
 * request through the ReplyHandler built from handling(). That handler's success callback stores
 * the guest count and the users array, then rebuilds the table. updateTableWithData makes a header
 * section that counts users and guests, then one section per groupOf key holding ForumTableItem
 * rows that link to profiles, and installs a fresh OnlineTableDataSource. reloadPressed sends the
 * request again, isLoadingList reports it, and a rotation reloads the table.
 */
#include "community/OnlineTableViewController.h"

#include "community/OnlineTableDataSource.h"
#include "community/OnlineTableDelegate.h"
#include "core/ReplyValues.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/ForumTableItem.h"
#include "kit/base/Localization.h"
#include "kit/base/URL.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <algorithm>
#include <map>

namespace cq {

// The navigator's URL and query are ignored, so every open makes a fresh, empty controller.
std::shared_ptr<OnlineTableViewController> OnlineTableViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    return std::make_shared<OnlineTableViewController>();
}

// replies_ takes its callbacks from handling(), and each of those lambdas captures this
// controller.
OnlineTableViewController::OnlineTableViewController()
    : replies_(handling())
{
    setTitle(kit::localized("Online"));
    navigationItem().setTitle(kit::localized("Who's Online"));
    tabBarItem()->setImage("tabEye.png");
    setVariableHeightRows(true);
    setShowTableShadows(true);
}

ReplyHandler::Handling OnlineTableViewController::handling()
{
    ReplyHandler::Handling h;
    h.screen = [this]() -> kit::ViewController* { return this; };
    h.success = [this](CQFormDataRequest&, const kit::Value& reply) { requestSucceeded(reply); };
    // This turns off the loading indicator that reloadPressed switches on before sending.
    h.hideLoading = [this] { showLoading(false); };
    h.postsCounts = true;
    return h;
}

std::shared_ptr<kit::TableViewDelegate> OnlineTableViewController::createDelegate()
{
    // The pull-to-refresh delegate is bound to this controller's own shared pointer.
    return std::make_shared<OnlineTableDelegate>(std::static_pointer_cast<kit::TableViewController>(selfController()));
}

void OnlineTableViewController::loadView()
{
    kit::TableViewController::loadView();
    auto refresh = kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Refresh);
    refresh->setTarget(std::static_pointer_cast<OnlineTableViewController>(selfController()),
        &OnlineTableViewController::reloadPressed);
    navigationItem().setRightBarButtonItem(refresh);
    // The first request goes out while the view is being made, before viewDidLoad runs.
    reloadPressed();
}

void OnlineTableViewController::viewDidLoad()
{
    kit::TableViewController::viewDidLoad();
    // No empty rows are drawn below the last user.
    auto footer = std::make_shared<kit::View>();
    footer->setBackgroundColor(kit::Color::clear());
    tableView()->setTableFooterView(footer);
}

bool OnlineTableViewController::isLoadingList() const
{
    // Asks the handler about the "online" key, the same key reloadPressed sends under.
    return replies_.isLoading("online");
}

void OnlineTableViewController::reloadPressed()
{
    auto base = DataManager::sharedDataManager().forumRequestURL();
    // With no forum address nothing is sent and no loading indicator is shown.
    if (!base)
        return;
    // A refresh replaces the list on its way (the reply handler's rule): a
    // late reply would show who was online before.
    showLoading(true);
    // Posts cmd=online to the forum's request script under the list key "online".
    replies_.sendList("online", *base + "/colloquo/request.php", 0, { { "cmd", "online" } });
}

void OnlineTableViewController::requestSucceeded(const kit::Value& reply)
{
    const auto& data = reply["data"];
    numGuests_ = data["num_guests"].intValue();
    // When "users" is not an array, users_ becomes an empty array, so the previous list never
    // survives a reply.
    users_ = data["users"].isArray() ? data["users"] : kit::Value::array();
    updateTableWithData();
}

std::string OnlineTableViewController::groupOf(std::string_view username)
{
    // Only a first character that is a letter A to Z in either case names a
    // group. Any other character goes to "#" whole, however many bytes it
    // takes: upper-casing it could turn a letter of another script into one
    // of A to Z, or a byte of it into nonsense.
    if (username.empty())
        return "#";
    const char first = username.front();
    if (first >= 'a' && first <= 'z')
        return std::string(1, static_cast<char>(first - 'a' + 'A'));
    if (first >= 'A' && first <= 'Z')
        return std::string(1, first);
    return "#";
}

void OnlineTableViewController::updateTableWithData()
{
    // The count includes every array entry, even ones skipped below. For example, 3 users and 2
    // guests gives "3 <users>; 2 <guests>", while 1 user and 0 guests gives "1 <user>"; a guest
    // count below 1 drops the guest part.
    const int count = static_cast<int>(users_.size());
    const std::string userWord = kit::localized(count == 1 ? "__CQ_USER" : "__CQ_USERS");
    std::string header;
    if (numGuests_ < 1) {
        header = kit::format("%d %@", { kit::arg(count), kit::arg(userWord) });
    } else {
        header = kit::format("%d %@; %d %@", { kit::arg(count), kit::arg(userWord), kit::arg(numGuests_),
                                                 kit::arg(kit::localized(numGuests_ == 1 ? "__CQ_GUEST" : "__CQ_GUESTS")) });
    }

    kit::TableSectionedDataSource::Section first;
    // With no users, the header section gets one blank text row so that it still holds a row.
    if (count == 0)
        first.push_back(kit::TableTextItem::make(""));

    // "#" sorts before the letters, and each group keeps the reply's order.
    std::map<std::string, kit::TableSectionedDataSource::Section> groups;
    for (const auto& user : users_.items()) {
        // Entries that are not objects get no row, but they still count in the header above.
        if (!user.isObject())
            continue;
        const std::string name = user["username"].stringValue();
        const auto& avatar = user["avatarurl"];
        // The avatar address is used only when it is a string that ReplyValues accepts as an image
        // address; otherwise the bundled placeholder is used.
        std::string image = avatar.isString() && ReplyValues::isImageAddress(avatar.string()) ? avatar.string()
                                                                                             : std::string("bundle://noavatar.png");
        std::string url;
        if (user.has("me")) {
            url = "lk://profile";
        } else if (auto id = ReplyValues::integerID(user["userid"])) {
            url = kit::format("lk://profileNormal/%d", { kit::arg(*id) });
        }
        auto item = ForumTableItem::itemWithCaption(name, std::move(image), std::move(url));
        item->setLargeImage(true);
        // Rows go to groupOf's key, so "bob" lands in "B" and "42x" in "#".
        groups[groupOf(name)].push_back(std::move(item));
    }

    auto source = std::make_shared<OnlineTableDataSource>();
    // The header section always comes first, followed by the groups in the map's key order.
    source->addSection(std::move(header), std::move(first));
    for (auto& [letter, rows] : groups)
        source->addSection(letter, std::move(rows));
    // Each update replaces the whole data source rather than editing the old one.
    setDataSource(std::move(source));
}

bool OnlineTableViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation orientation)
{
    return DataManager::sharedDataManager().allowsOrientation(orientation);
}

void OnlineTableViewController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    // The rows are reloaded after the base class has handled the rotation.
    reload();
}

}
