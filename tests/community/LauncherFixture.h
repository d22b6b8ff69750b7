#pragma once

#include "support/ScreenTest.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "kit/base/Json.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImageCache.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cqtest {

// Stands in for the forum shell and the settings screen: it keeps what its
// route handed it.
class OpenedScreen : public kit::ViewController {
public:
    OpenedScreen(std::string argument, kit::Value query)
        : argument(std::move(argument))
        , query(std::move(query))
    {
    }
    std::string typeName() const override { return "OpenedScreen"; }

    std::string argument;
    kit::Value query;
};

// The multi-forum edition with its launcher and directory routes as the
// launch maps them, and stand-ins for the forum shell and the settings.
class LauncherFixture : public ScreenTest {
protected:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        ScreenTest::SetUp();
        resetCore();
        cq::cqIsBranded = 0;
        for (const auto& entry : cq::RouteTable::standard()) {
            if (entry.pattern == "lk://home" || entry.pattern == "lk://categoryBrowser"
                || entry.pattern == "lk://categoryTableView/(initWithCategoryID:)") {
                ASSERT_TRUE(entry.factory) << entry.pattern;
                navigator().map(entry.pattern, entry.factory, entry.kind, entry.transition);
            }
        }
        for (const char* pattern : { "lk://forumTabBar/(initWithForumID:)", "lk://settings" })
            navigator().map(pattern, [](const std::string& argument, const kit::Value& query) {
                return std::make_shared<OpenedScreen>(argument, query);
            });
        // The first-run notice and the what's-new check are not under test.
        defaults().setObject("CQ_SHOWN_PUSH_NOTICE", true);
        defaults().setObject("CQ_LAST_LAUNCHED_VERSION", "999");
    }

    void TearDown() override
    {
        ScreenTest::TearDown();
        resetCore();
    }

    static void resetCore()
    {
        cq::DataManager::resetShared();
        cq::BuildSettings::reset();
        kit::ImageCache::resetShared();
        cq::cqIsBranded = 1;
        cq::cqIsSimulator = 0;
        cq::cqIsDebug = 0;
    }

    cq::DataManager& hub() { return cq::DataManager::sharedDataManager(); }
    static std::string central() { return cq::BuildSettings::current().centralURL; }

    // The posted pairs after the two that every request of the system's class carries.
    static Fields formOf(const FakeRequest& request) { return request.formFields(); }

    static kit::Value json(std::string_view text)
    {
        auto value = kit::Json::parse(text);
        EXPECT_TRUE(value) << text;
        return value.value_or(kit::Value());
    }

    std::string alertText()
    {
        auto alert = window().topAlert();
        return alert ? alert->title() + ": " + alert->message() : std::string();
    }

    // The screen the navigator opened last, as a stand-in.
    std::shared_ptr<OpenedScreen> opened() { return std::dynamic_pointer_cast<OpenedScreen>(visibleScreen()); }
};

}
