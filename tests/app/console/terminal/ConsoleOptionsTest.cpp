/*
 * Tests the console's command-line parsing: device idiom, orientation, line mode, width, help
 * text, the inline-pictures switch, refusals and location. Each case builds a fresh ConsoleOptions
 * and runs it through the parse helper, which fills the options in place and returns a Parsed
 * result. That result's exitStatus is empty when the program should go on, 0 after help, and 1
 * after a refusal, with the text in out or err.
 */
#include "console/terminal/ConsoleOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixes the program name, description and version string so each test passes only its arguments.
console::ConsoleOptions::Parsed parse(console::ConsoleOptions& options, std::vector<std::string_view> arguments)
{
    return options.parse("slatewise", "Read and post on the Slatewise forum.", "(Slatewise) 3.2.0", arguments);
}

TEST(ConsoleOptionsTest, ReadsTheDeviceTheOrientationAndTheMode)
{
    console::ConsoleOptions options;
    // Short options take their value either as the next argument ("-o landscape-right") or joined
    // to the letter ("-w50").
    auto parsed = parse(options, { "--device=tablet", "-o", "landscape-right", "--line", "-w50" });
    // An empty exitStatus means parsing succeeded and the program would run.
    EXPECT_FALSE(parsed.exitStatus);
    EXPECT_EQ(options.idiom, kit::Idiom::Tablet);
    EXPECT_EQ(options.orientation, kit::Orientation::LandscapeRight);
    EXPECT_TRUE(options.line);
    EXPECT_EQ(options.width, 50);
}

TEST(ConsoleOptionsTest, HelpListsTheOptionsAndTheSettingsOfTheEnvironment)
{
    console::ConsoleOptions options;
    auto parsed = parse(options, { "--help" });
    // Help exits with status 0 and its text goes to out, not err.
    ASSERT_EQ(parsed.exitStatus, 0);
    for (const char* text : { "Usage: slatewise [OPTION]...", "--device=IDIOM", "phone", "tablet", "--orientation=SIDE", "--line",
             "CQ_BRANDED_FORUM_URL", "CQ_CENTRAL_URL", "CQ_STATIC_MAP_URL", "--no-inline-pictures", "CQ_INLINE_PICTURES" })
        EXPECT_NE(parsed.out.find(text), std::string::npos) << text;
}

TEST(ConsoleOptionsTest, PicturesInPostsAreTurnedOffByTheOptionOrTheVariable)
{
    struct Case {
        std::vector<std::string_view> arguments;
        const char* variable;
        bool drawn;
    };
    // A null variable stands for an unset one. "off", "0" and "No" turn pictures off, so the match
    // ignores case, while "on" leaves them drawn.
    const Case cases[] = {
        { {}, nullptr, true },
        { { "--no-inline-pictures" }, nullptr, false },
        { {}, "off", false },
        { {}, "0", false },
        { {}, "No", false },
        { {}, "on", true },
        { {}, "", true },
    };
    for (const auto& c : cases) {
        console::ConsoleOptions options;
        ASSERT_FALSE(parse(options, c.arguments).exitStatus);
        // inlinePictures is handed the variable's value, so these cases need not touch the real
        // environment.
        EXPECT_EQ(options.inlinePictures(c.variable), c.drawn) << (c.variable ? c.variable : "unset");
    }
}

TEST(ConsoleOptionsTest, RefusesWhatItDoesNotKnowInTheUsualWay)
{
    // Each refusal is one line prefixed with the program name, always followed by the same hint
    // line. The width limits of 20 to 1000 columns come from the message.
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        { { "--bogus" }, "slatewise: unrecognized option '--bogus'\n" },
        { { "-x" }, "slatewise: invalid option -- 'x'\n" },
        { { "--device=watch" }, "slatewise: invalid device 'watch' (phone or tablet)\n" },
        { { "--device" }, "slatewise: option '--device' requires an argument\n" },
        { { "--no-inline-pictures=yes" }, "slatewise: option '--no-inline-pictures' doesn't allow an argument\n" },
        { { "--width=5" }, "slatewise: invalid width '5' (20 to 1000 columns)\n" },
        { { "forum" }, "slatewise: extra operand 'forum'\n" },
    };
    for (const auto& [arguments, first] : cases) {
        console::ConsoleOptions options;
        auto parsed = parse(options, arguments);
        EXPECT_EQ(parsed.exitStatus, 1) << first;
        EXPECT_EQ(parsed.err, first + "Try 'slatewise --help' for more information.\n");
    }
}

}

namespace {

TEST(ConsoleOptionsTest, ALocationGivesTheDeviceAPositionInRange)
{
    struct Case {
        const char* text;
        std::optional<kit::GeoPosition> position;
    };
    // Text is "latitude,longitude" with an optional third accuracy that defaults to 10. Latitude
    // past 90, longitude past 180, negative accuracy, a fourth field, nan, an empty field or words
    // are refused.
    const Case cases[] = {
        { "52.52,13.405", kit::GeoPosition { 52.52, 13.405, 10 } },
        { "-33.87,151.21,65", kit::GeoPosition { -33.87, 151.21, 65 } },
        { "91,0", std::nullopt },
        { "0,181", std::nullopt },
        { "1,2,-5", std::nullopt },
        { "1,2,3,4", std::nullopt },
        { "nan,2", std::nullopt },
        { "1", std::nullopt },
        { "1,,2", std::nullopt },
        { "north,east", std::nullopt },
    };
    for (const auto& c : cases) {
        console::ConsoleOptions options;
        auto parsed = parse(options, { std::string_view("--location"), std::string_view(c.text) });
        // A refused location sets an exit status, and an accepted one leaves it empty.
        EXPECT_EQ(parsed.exitStatus.has_value(), !c.position.has_value()) << c.text;
        EXPECT_EQ(options.position.has_value(), c.position.has_value()) << c.text;
        // Guarded so that a mismatch already reported above does not dereference an empty
        // optional.
        if (c.position && options.position) {
            EXPECT_DOUBLE_EQ(options.position->latitude, c.position->latitude) << c.text;
            EXPECT_DOUBLE_EQ(options.position->longitude, c.position->longitude) << c.text;
            EXPECT_DOUBLE_EQ(options.position->horizontalAccuracy, c.position->horizontalAccuracy) << c.text;
        }
    }
}

}
