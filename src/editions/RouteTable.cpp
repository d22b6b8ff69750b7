/*
 * Builds the program's route table and wires it into the application. install gives the
 * application two functions, standard and registerAll, as its route source, and sets the ban form
 * opener for screens that need it. standard returns the ordered list of entries, each a pattern, a
 * route kind, a transition number and a factory. registerAll maps the entries that have a factory,
 * in list order, onto a navigator, then allows content links for the fixed patterns of
 * contentRoutes. setFactory lets a caller swap the factory of one entry in such a list before
 * handing the list to registerAll.
 */
#include "editions/RouteTable.h"

#include "community/CategoryTabController.h"
#include "community/CategoryTableViewController.h"
#include "community/HomeViewController.h"
#include "community/NewsSectionTableViewController.h"
#include "community/NotificationSettingsViewController.h"
#include "community/OnlineTableViewController.h"
#include "community/RegisterRulesViewController.h"
#include "community/RegisterTableViewController.h"
#include "community/SearchViewController.h"
#include "community/SubscriptionViewController.h"
#include "core/ColloquoApplication.h"
#include "core/ForumTabBarController.h"
#include "core/HelpViewController.h"
#include "core/LKWebController.h"
#include "core/LoginViewController.h"
#include "core/ModerationOpener.h"
#include "core/PhotoViewController.h"
#include "core/SettingsViewController.h"
#include "messaging/ConversationViewController.h"
#include "messaging/PMDetailTableViewController.h"
#include "messaging/PMTableViewController.h"
#include "messaging/ProfileViewController.h"
#include "reading/ForumTableViewController.h"
#include "reading/ModerationViewController.h"
#include "reading/PostViewController.h"
#include "reading/ThreadTableViewController.h"

namespace cq {

void RouteTable::install()
{
    // The application gets the two functions themselves, not a built table, so it chooses when the
    // list is built and when it is mapped.
    ColloquoApplication::setRouteSource({ &RouteTable::standard, &RouteTable::registerAll });
    // Screens that hand something over open each other through openers.
    ModerationOpener::setBanForm([](kit::Value user) -> std::shared_ptr<kit::ViewController> {
        // Each call builds a fresh moderation screen, switches it to the ban mode and moves the
        // given user value in as its data.
        auto ban = ModerationViewController::init();
        ban->setModerationMode(ModerationViewController::kBanUser);
        ban->setData(std::move(user));
        return ban;
    });
}

std::vector<RouteTable::Entry> RouteTable::standard()
{
    using kit::RouteKind;
    // The order is the mapping order: among equally specific patterns the
    // navigator lets the later one win.
    //
    // A route without a factory is not mapped.
    return {
        { "*", RouteKind::New, 0,
            [](const std::string& url, const kit::Value& query) { return LKWebController::initWithNavigatorURL(url, query); } },
        { "lk://home", RouteKind::Shared, 0,
            [](const std::string& argument, const kit::Value& query) { return HomeViewController::initWithNavigatorURL(argument, query); } },
        { "lk://categoryBrowser", RouteKind::Shared, 0,
            [](const std::string& argument, const kit::Value& query) { return CategoryTabController::initWithNavigatorURL(argument, query); } },
        { "lk://categoryTableView/(initWithCategoryID:)", RouteKind::Shared, 0,
            [](const std::string& argument, const kit::Value& query) { return CategoryTableViewController::initWithCategoryID(argument, query); } },
        { "lk://forumTabBar/(initWithForumID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return ForumTabBarController::initWithForumID(argument, query); } },
        { "lk://forumTableView/(initWithForumID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return ForumTableViewController::initWithForumID(argument, query); } },
        { "lk://forumTableViewJump/(initWithForumIDJump:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) {
                return ForumTableViewController::initWithForumIDJump(argument, query);
            } },
        { "lk://newsSection/(initWithSectionID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return NewsSectionTableViewController::initWithSectionID(argument, query); } },
        { "lk://threadTableView/(initWithThreadID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return ThreadTableViewController::initWithThreadID(argument, query); } },
        { "lk://postView/(initWithPostID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return PostViewController::initWithPostID(argument, query); } },
        { "lk://settings", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return SettingsViewController::initWithNavigatorURL(argument, query); } },
        { "lk://loginView", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return LoginViewController::initWithNavigatorURL(argument, query); } },
        { "lk://loginView/modal", RouteKind::Modal, 0,
            [](const std::string&, const kit::Value& query) { return LoginViewController::initModalLogin(query); } },
        { "lk://registerTableView", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return RegisterTableViewController::initWithNavigatorURL(argument, query); } },
        { "lk://registerRulesView", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return RegisterRulesViewController::initWithNavigatorURL(argument, query); } },
        { "lk://photoView", RouteKind::New, 0,
            [](const std::string&, const kit::Value& query) { return PhotoViewController::initWithQuery(query); } },
        { "lk://online", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return OnlineTableViewController::initWithNavigatorURL(argument, query); } },
        { "lk://PMs", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return PMTableViewController::initWithNavigatorURL(argument, query); } },
        { "lk://PMs/(initWithPMID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return PMDetailTableViewController::initWithPMID(argument, query); } },
        { "lk://profile", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return ProfileViewController::initWithNavigatorURL(argument, query); } },
        { "lk://profileNormal/(initWithUserID:)", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return ProfileViewController::initWithUserID(argument, query); } },
        { "lk://profile/(initWithUserID:)", RouteKind::New, 1,
            [](const std::string& argument, const kit::Value& query) { return ProfileViewController::initWithUserID(argument, query); } },
        { "lk://subscriptions", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return SubscriptionViewController::initWithNavigatorURL(argument, query); } },
        { "lk://conversations", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return ConversationViewController::initWithNavigatorURL(argument, query); } },
        { "lk://help", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return HelpViewController::initWithNavigatorURL(argument, query); } },
        { "lk://search", RouteKind::New, 0,
            [](const std::string& argument, const kit::Value& query) { return SearchViewController::initWithNavigatorURL(argument, query); } },
        { "lk://notificationSettings", RouteKind::Shared, 0,
            [](const std::string& argument, const kit::Value& query) {
                return NotificationSettingsViewController::initWithNavigatorURL(argument, query);
            } },
    };
}

const std::vector<std::string>& RouteTable::contentRoutes()
{
    // A function-local static: the list is built on the first call and the returned reference
    // stays valid for the rest of the process. Five of the six patterns match entries of
    // standard(); the likes pattern has no entry there.
    static const std::vector<std::string> patterns {
        "lk://forumTableView/(initWithForumID:)",
        "lk://threadTableView/(initWithThreadID:)",
        "lk://postView/(initWithPostID:)",
        "lk://profile/(initWithUserID:)",
        "lk://profileNormal/(initWithUserID:)",
        "lk://likes/(otherLikesClicked:)",
    };
    return patterns;
}

void RouteTable::registerAll(kit::Navigator& navigator, const std::vector<Entry>& entries)
{
    // Mapping follows the list order, which the navigator uses to settle ties between equally
    // specific patterns, so moving an entry can change which screen a URL opens.
    for (const auto& entry : entries)
        if (entry.factory)
            navigator.map(entry.pattern, entry.factory, entry.kind, entry.transition);
    // Content permission comes from the fixed contentRoutes list, not from the given entries, so a
    // pattern left out of the entries is still allowed from content.
    for (const auto& pattern : contentRoutes())
        navigator.allowFromContent(pattern);
}

bool RouteTable::setFactory(std::vector<Entry>& entries, std::string_view pattern, kit::Navigator::Factory factory)
{
    // A linear search by exact pattern text. Only the first match is changed, so if two entries
    // share a pattern the later one keeps its factory. A factory that tests false makes
    // registerAll skip that entry.
    for (auto& entry : entries) {
        if (entry.pattern == pattern) {
            entry.factory = std::move(factory);
            return true;
        }
    }
    // The list is left untouched when no pattern matches.
    return false;
}

}
