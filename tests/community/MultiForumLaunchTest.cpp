/*
 * Starts the multi-forum edition through its real delegate with the program's own route table and
 * checks that it comes up on the home launcher with the first-run notice on top. Dismissing the
 * notice must leave the launcher visible, with three items on its first page.
 */
#include "core/LaunchFixture.h"

#include "community/HomeViewController.h"
#include "core/PopupNoticeViewController.h"

#include <gtest/gtest.h>

namespace {

using cqtest::LaunchFixture;

// The multi-forum edition as its program starts: with the program's own
// routes, it opens on the home launcher.
TEST_F(LaunchFixture, TheMultiForumEditionOpensOnTheLauncherWithItsFirstRunNotice)
{
    useEdition(false);
    auto& application = cq::ColloquoApplication::application();
    application.setRoutes(cq::RouteTable::standard());
    application.setRatingHook([](RatingEvent, const kit::Value&, const kit::Value&) { });
    delegate = std::make_shared<cq::ColloquoDelegate>();
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions(kit::Value::object()));
    // Runs the clock past the launch wait so the first screen has been pushed before the stack is
    // read.
    advance(cq::ColloquoApplication::kLaunchWait);

    EXPECT_EQ(stackURLs(), (std::vector<std::string> { "lk://home" }));
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window().rootViewController());
    ASSERT_TRUE(nav);
    auto home = std::dynamic_pointer_cast<cq::HomeViewController>(nav->topViewController());
    ASSERT_TRUE(home);
    auto notice = topScreen<cq::PopupNoticeViewController>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->type(), cq::PopupNoticeViewController::kFirstRunNotice);
    EXPECT_TRUE(defaults().boolForKey("CQ_SHOWN_PUSH_NOTICE"));

    notice->okPressed();
    runUntilIdle();
    EXPECT_EQ(visibleScreen(), home);
    EXPECT_EQ(home->launcherView()->pages().at(0).size(), 3u);
}

}
