#pragma once

#include "support/ScreenTest.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/NavigationController.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cqtest {

// The screen a user came from: the forum screen that pushes the login form,
// the forum shell that presents it.
class BaseScreen : public kit::ViewController {
public:
    std::string typeName() const override { return "BaseScreen"; }
};

// A screen test with a fresh hub (branded edition, no options), a forum open
// at kForumURL, the standard routes of the screens under test, and a base
// screen at the root of the window. It records the notifications it is told
// to watch, in the order they were posted.
class ForumScreenFixture : public ScreenTest {
protected:
    static constexpr int kForumID = 7;
    static constexpr const char* kForumURL = "https://forum.example.com";
    static constexpr const char* kRequestURL = "https://forum.example.com/colloquo/request.php";

    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Forum", std::string(kForumURL), std::nullopt, std::nullopt));
        hub().setCurrentForumID(kForumID);
        navigator().map("lk://base", [](const std::string&, const kit::Value&) { return std::make_shared<BaseScreen>(); });
        open("lk://base");
    }

    void TearDown() override
    {
        observers.clear();
        ScreenTest::TearDown();
    }

    cq::DataManager& hub() { return cq::DataManager::sharedDataManager(); }

    using Fields = std::vector<std::pair<std::string, std::string>>;

    // The one answer to a command from now on.
    void answer(const std::string& cmd, const std::string& json)
    {
        transport().clearRepliesToCommand(cmd);
        transport().replyToCommand(cmd, FakeReply::json(json));
    }

    // What the last request of a command posted, without the fixed fields.
    Fields sent(const std::string& cmd)
    {
        auto requests = transport().requestsFor(cmd);
        return requests.empty() ? Fields {} : requests.back().formFields();
    }

    // Maps the standard table's routes of these patterns, as the launch does.
    void mapStandardRoutes(std::initializer_list<const char*> patterns)
    {
        for (const auto& entry : cq::RouteTable::standard()) {
            if (std::find(patterns.begin(), patterns.end(), entry.pattern) == patterns.end()) {
                continue;
            }
            ASSERT_TRUE(entry.factory) << entry.pattern << " has no screen";
            navigator().map(entry.pattern, entry.factory, entry.kind, entry.transition);
        }
    }

    void watch(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            observers.push_back(kit::NotificationCenter::defaultCenter().addObserver(name,
                [this](const kit::Notification& n) { posted.push_back(n.name); }));
        }
    }

    std::vector<std::string> posted;
    std::vector<kit::ObserverToken> observers;
};

}
