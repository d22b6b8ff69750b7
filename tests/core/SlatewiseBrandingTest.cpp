/*
 * Checks that setting up the branding menu in the branded edition stores exactly five options: the
 * forum's name, the app ID, forum ID and URL taken from the current build settings, and a
 * navigation-bar tint colour.
 */
#include "LaunchFixture.h"

#include "core/BuildSettings.h"

namespace cqtest {
namespace {

using SlatewiseBrandingTest = LaunchFixture;

TEST_F(SlatewiseBrandingTest, TheBrandedOptionsNameTheForumAndItsTint)
{
    useEdition(true);
    cq::brandingMenuInit();

    const auto& settings = cq::BuildSettings::current();
    // The keys are compared as one vector, so an extra option or a change in their order fails the
    // test.
    EXPECT_EQ(hub().options().keys(),
        (std::vector<std::string> { "CQ_BRANDED_FORUM_NAME", "CQ_BRANDED_APP_ID", "CQ_BRANDED_FORUM_ID",
            "CQ_BRANDED_FORUM_URL", "CQ_NAVBAR_TINT" }));
    EXPECT_EQ(hub().option("CQ_BRANDED_FORUM_NAME"), kit::Value("Slatewise"));
    EXPECT_EQ(hub().option("CQ_BRANDED_APP_ID"), kit::Value(settings.brandedAppID));
    EXPECT_EQ(hub().option("CQ_BRANDED_FORUM_ID"), kit::Value(settings.brandedForumID));
    EXPECT_EQ(hub().option("CQ_BRANDED_FORUM_URL"), kit::Value(settings.brandedForumURL));
    EXPECT_EQ(hub().colorOption("CQ_NAVBAR_TINT"), kit::Color::rgb(110, 41, 97));
}

}
}
