/*
 * Checks Device screen sizes for each idiom and orientation, and that the current device takes its
 * locale and time zone from LANG and TZ. The current device is reread by resetCurrent. The second
 * test saves the four variables it touches and restores them, then resets once more so the process
 * is left as it was found.
 */
#include "kit/base/Device.h"

#include "TempHome.h"

#include <gtest/gtest.h>

using kit::Device;
using kit::Idiom;
using kit::Orientation;

TEST(Device, ScreenSizesFollowIdiomAndOrientation)
{
    struct Case {
        Idiom idiom;
        Orientation orientation;
        double width, height;
    };
    const std::vector<Case> cases = {
        { Idiom::Phone, Orientation::Portrait, 320, 480 },
        { Idiom::Phone, Orientation::PortraitUpsideDown, 320, 480 },
        { Idiom::Phone, Orientation::LandscapeLeft, 480, 320 },
        { Idiom::Tablet, Orientation::Portrait, 768, 1024 },
        { Idiom::Tablet, Orientation::LandscapeRight, 1024, 768 },
    };
    Device d;
    for (const auto& c : cases) {
        d.idiom = c.idiom;
        // Phones are 320 by 480 and tablets 768 by 1024, with width and height swapped in either
        // landscape orientation.
        EXPECT_EQ(d.screenSize(c.orientation).width, c.width);
        EXPECT_EQ(d.screenSize(c.orientation).height, c.height);
    }
    d.orientation = Orientation::LandscapeLeft;
    // Without an argument screenSize uses the device's own orientation; d is still a tablet from
    // the last case, so landscape gives a width of 1024.
    EXPECT_EQ(d.screenSize().width, 1024);
}

TEST(Device, TheCurrentDeviceReadsLocaleAndTimeZoneFromTheEnvironment)
{
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return std::make_pair(std::string(name), v ? std::optional<std::string>(v) : std::nullopt);
    };
    // LC_ALL and LC_MESSAGES are cleared below because, set, they take precedence over LANG.
    const auto saved = { keep("LANG"), keep("LC_ALL"), keep("LC_MESSAGES"), keep("TZ") };
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");

    ::setenv("LANG", "de_AT.UTF-8", 1);
    ::setenv("TZ", "Europe/Vienna", 1);
    Device& current = Device::current();
    // current is a reference taken before the reset; the checks below read the reset values
    // through it.
    Device::resetCurrent();
    // The ".UTF-8" encoding suffix is dropped from the identifier.
    EXPECT_EQ(current.localeIdentifier, "de_AT");
    EXPECT_EQ(current.timeZoneName, "Europe/Vienna");
    EXPECT_EQ(current.idiom, Idiom::Phone);
    EXPECT_EQ(current.orientation, Orientation::Portrait);
    EXPECT_FALSE(current.systemVersion.empty());

    ::setenv("LANG", "C", 1);
    ::setenv("TZ", ":/usr/share/zoneinfo/Asia/Tokyo", 1);
    Device::resetCurrent();
    // The "C" locale maps to en_US, and the leading colon and zoneinfo folder are stripped from
    // TZ.
    EXPECT_EQ(current.localeIdentifier, "en_US");
    EXPECT_EQ(current.timeZoneName, "Asia/Tokyo");

    for (const auto& [name, value] : saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    // Resets again so the restored environment is the one the device holds.
    Device::resetCurrent();
}
