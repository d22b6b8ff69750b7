/*
 * Checks that BuildSettings::current reads its environment overrides once and keeps them until
 * reset discards the cached settings. TearDown unsets the three variables and resets, so no test
 * leaks overrides.
 */
#include "core/BuildSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class BuildSettingsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const char* name : { "CQ_CENTRAL_URL", "CQ_BRANDED_FORUM_ID", "CQ_STATIC_MAP_URL" })
            ::unsetenv(name);
        cq::BuildSettings::reset();
    }
};

TEST_F(BuildSettingsTest, EnvironmentReplacesDefaultsOnceAtStart)
{
    // Clearing first makes builtIn the built-in default whatever the shell had set.
    for (const char* name : { "CQ_CENTRAL_URL", "CQ_BRANDED_FORUM_ID", "CQ_STATIC_MAP_URL" })
        ::unsetenv(name);
    cq::BuildSettings::reset();
    const std::string builtIn = cq::BuildSettings::current().centralURL;
    EXPECT_FALSE(builtIn.empty());

    ::setenv("CQ_CENTRAL_URL", "http://127.0.0.1:8080//", 1);
    ::setenv("CQ_BRANDED_FORUM_ID", "77", 1);
    ::setenv("CQ_STATIC_MAP_URL", "", 1);
    // Setting variables after the first read changes nothing until reset.
    EXPECT_EQ(cq::BuildSettings::current().centralURL, builtIn) << "read once";

    cq::BuildSettings::reset();
    const auto& settings = cq::BuildSettings::current();
    EXPECT_EQ(settings.centralURL, "http://127.0.0.1:8080");
    EXPECT_EQ(settings.centralRequestURL(), "http://127.0.0.1:8080/colloquo/request.php");
    EXPECT_EQ(settings.brandedForumID, "77");
    // An empty CQ_STATIC_MAP_URL counts as unset.
    EXPECT_FALSE(settings.staticMapURL.empty()) << "an empty variable keeps the default";
}

}
