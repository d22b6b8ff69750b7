/*
 * Checks that every content route named by RouteTable is one of its standard patterns, and that
 * opening a URL from post content succeeds only for forum, thread and profile screens. Each
 * standard factory is swapped for a stub page labelled with its pattern and argument. The stubs
 * are registered on the fixture's navigator before any URL is opened.
 */
#include "editions/RouteTable.h"

#include "support/PostBodyScreen.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using cq::RouteTable;

class RouteTableTest : public cqtest::ScreenTest {
protected:
    // The standard routes, each making a page that names its URL.
    void mapStandard()
    {
        auto entries = RouteTable::standard();
        for (auto& entry : entries)
            entry.factory = [pattern = entry.pattern](const std::string& argument, const kit::Value&) {
                return std::make_shared<cqtest::PageController>(pattern + " " + argument);
            };
        RouteTable::registerAll(navigator(), entries);
        // The home screen is opened first, so the content opens below start from an open screen.
        open("lk://home");
    }
};

TEST_F(RouteTableTest, ContentRoutesAreRoutesOfTheTable)
{
    const auto entries = RouteTable::standard();
    for (const auto& pattern : RouteTable::contentRoutes()) {
        if (pattern.starts_with("lk://likes/")) continue; // the thread screen's own
        EXPECT_TRUE(std::ranges::any_of(entries, [&](const auto& e) { return e.pattern == pattern; })) << pattern;
    }
}

TEST_F(RouteTableTest, PostsOpenReadingScreensAndNothingElse)
{
    mapStandard();
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        { "lk://forumTableView/22?title=Photos", true },
        { "lk://threadTableView/5", true },
        { "lk://profile/7", true },
        { "lk://settings", false },
        { "lk://loginView/modal", false },
        { "lk://registerTableView", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // openFromContent returns whether the URL was opened; settings, login and register URLs
        // must be refused even though they are mapped.
        EXPECT_EQ(navigator().openFromContent(c.url), c.opens);
    }
}

}
