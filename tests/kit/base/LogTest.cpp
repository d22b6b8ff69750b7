/*
 * Checks kit::Log: level prefixes, the debug switch, the minimum level, escaping of control
 * characters, and redactForm. The fixture captures output into a string. TearDown clears capture,
 * debug and level because these settings are process-wide.
 */
#include "kit/base/Log.h"

#include <gtest/gtest.h>

using kit::Log;
using kit::Value;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Log::captureTo(&lines); }
    void TearDown() override
    {
        Log::captureTo(nullptr);
        Log::setDebug(false);
        Log::setLevel(kit::LogLevel::Info);
    }
    std::string lines;
};

}

TEST_F(LogTest, LinesCarryTheirLevelAndDebugLinesNeedTheDebugSwitch)
{
    Log::debug("hidden");
    Log::info("shown");
    Log::setDebug(true);
    Log::debug("now shown");
    Log::setLevel(kit::LogLevel::Error);
    // With the level at Error, a warning is dropped.
    Log::warning("below the level");
    Log::error("bad");
    EXPECT_EQ(lines, "INFO: shown\nDEBUG: now shown\nERROR: bad\n");
}

TEST_F(LogTest, ControlCharactersFromOutsideTextCannotForgeLines)
{
    Log::info("URL: http://x/\nERROR: forged\x1b[2J");
    // The newline and the ESC byte are written as escape text, so one call always yields one line.
    EXPECT_EQ(lines, "INFO: URL: http://x/\\nERROR: forged\\x1b[2J\n");
}

TEST_F(LogTest, RedactFormHidesEveryPasswordFieldInObjectsAndPairLists)
{
    Value form = Value::object().set("cmd", "login").set("password", "s3cret").set("newPassword", "x").set("username", "bob");
    Value redacted = Log::redactForm(form);
    // Keys containing "password" in any case are redacted; here that covers password and
    // newPassword.
    EXPECT_EQ(redacted.toJson(), R"({"cmd":"login","password":"<redacted>","newPassword":"<redacted>","username":"bob"})");
    EXPECT_EQ(form["password"].string(), "s3cret"); // the original is untouched

    Value pairs = Value::array()
                      .push(Value::array().push("cmd").push("register"))
                      .push(Value::array().push("PASSWORD_confirm").push("s3cret"))
                      .push("stray");
    // Pair arrays are matched on their first element; elements that are not pairs, like "stray",
    // pass through.
    EXPECT_EQ(Log::redactForm(pairs).toJson(), R"([["cmd","register"],["PASSWORD_confirm","<redacted>"],"stray"])");
}
