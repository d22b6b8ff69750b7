#pragma once

#include "support/ScreenTest.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/DefaultStyleSheet.h"
#include "core/Edition.h"
#include "core/ForumTabBarController.h"
#include "core/ReloadsOnAppear.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/AnalyticsTracker.h"
#include "kit/services/PushRegistration.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/NavigationController.h"

#include <memory>
#include <string>
#include <vector>

// A screen in place of one that a later part of the program provides: it
// remembers how its route made it.
class ShellTabStandIn : public kit::ViewController, public cq::ReloadsOnAppear {
public:
    ShellTabStandIn(std::string argument, kit::Value query)
        : argument(std::move(argument))
        , query(std::move(query))
    {
    }

    bool reloadOnAppear() const override { return reload; }
    void setReloadOnAppear(bool on) override { reload = on; }
    std::string typeName() const override { return "ShellTabStandIn"; }

    std::string argument;
    kit::Value query;
    bool reload = false;
};

// The forum shell among stand-ins for its tab screens, the home launcher and
// the login form, with forum 12 stored at https://forum.example.com.
class ShellFixture : public cqtest::ScreenTest {
protected:
    static constexpr int kForumID = 12;

    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Forum", "https://forum.example.com", std::nullopt, std::nullopt));

        navigator().map("lk://forumTabBar/(initWithForumID:)", [](const std::string& id, const kit::Value& query) {
            return cq::ForumTabBarController::initWithForumID(id, query);
        });
        for (const char* pattern : { "lk://home", "lk://below", "lk://forumTableView/(initWithForumID:)",
                 "lk://forumTableViewJump/(initWithForumIDJump:)", "lk://newsSection/(initWithSectionID:)",
                 "lk://PMs", "lk://conversations", "lk://profile", "lk://search", "lk://subscriptions",
                 "lk://online", "lk://settings", "lk://help", "lk://extra/(initWithName:)" })
            mapStandIn(pattern);
        mapStandIn("lk://loginView/modal", kit::RouteKind::Modal);

        // The check-in is left unscripted unless a test says otherwise: its
        // failure changes nothing.
    }

    void mapStandIn(const std::string& pattern, kit::RouteKind kind = kit::RouteKind::New)
    {
        navigator().map(pattern, [](const std::string& argument, const kit::Value& query) {
            return std::make_shared<ShellTabStandIn>(argument, query);
        }, kind);
    }

    cq::DataManager& hub() { return cq::DataManager::sharedDataManager(); }

    void replyToLogin(const std::string& json) { transport().replyToCommand("login", cqtest::FakeReply::json(json)); }
    void saveCredentials() { ASSERT_TRUE(hub().saveCredentials(kForumID, "ann", "secret")); }
    bool credentialsKept() { return hub().credentialsForForum(kForumID).has_value(); }

    // Opens the shell as the program does: in the branded edition as the
    // first screen, in the multi-forum edition above the home launcher
    // (and `below`, when given).
    std::shared_ptr<cq::ForumTabBarController> openShell(const std::string& url = "lk://forumTabBar/12",
        const kit::Value& query = {}, bool below = false)
    {
        if (!cq::cqIsBranded) {
            open("lk://home");
            if (below)
                open("lk://below");
        }
        auto shell = std::dynamic_pointer_cast<cq::ForumTabBarController>(open(url, query));
        runUntilIdle();
        return shell;
    }

    // The screen under the shell's alerts once they are gone: the home
    // launcher's stand-in or the one above it.
    std::string visibleStandInURL()
    {
        auto screen = visibleScreen();
        return screen ? navigator().URLForViewController(*screen) : std::string();
    }

    static std::shared_ptr<ShellTabStandIn> rootOfTab(const cq::ForumTabBarController& shell, const std::string& key)
    {
        return std::dynamic_pointer_cast<ShellTabStandIn>(cq::ForumTabBarController::rootOf(shell.tabForKey(key)));
    }

    std::string tabURL(const cq::ForumTabBarController& shell, const std::string& key)
    {
        auto root = rootOfTab(shell, key);
        return root ? navigator().URLForViewController(*root) : std::string();
    }

    // The tab keys with the routes their screens were opened with.
    std::vector<std::string> tabRoutes(const cq::ForumTabBarController& shell)
    {
        std::vector<std::string> out;
        for (const auto& key : shell.tabKeys())
            out.push_back(key + " " + tabURL(shell, key));
        return out;
    }
};

// Records the names of the notifications it was told to watch, in order.
class ShellNotificationLog {
public:
    explicit ShellNotificationLog(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            tokens_.push_back(kit::NotificationCenter::defaultCenter().addObserver(name,
                [this](const kit::Notification& note) { seen.push_back(note.name); }));
    }

    std::vector<std::string> seen;

private:
    std::vector<kit::ObserverToken> tokens_;
};
