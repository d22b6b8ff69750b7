/*
 * Checks that Reachability parses a route table laid out like kHeader and reports the network
 * reachable only through an up default route. The connection is marked transient when that route
 * runs over a cellular-style interface alone. route builds one table line with a fixed gateway and
 * zeroed counters. The file-based test checks that a missing table gives no flags at all, while a
 * readable one is parsed.
 */
#include "kit/net/Reachability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using kit::Reachability;

const std::string kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string route(const std::string& iface, const std::string& destination, const std::string& flags, const std::string& mask)
{
    // Only interface, destination, flags and mask vary between cases, so any difference in the
    // result comes from those four columns.
    return iface + "\t" + destination + "\t0100A8C0\t" + flags + "\t0\t0\t100\t" + mask + "\t0\t0\t0\n";
}

TEST(ReachabilityTest, OnlyAnUpDefaultRouteMakesTheNetworkReachable)
{
    struct Case {
        const char* name;
        std::string routes;
        bool reachable;
        bool transient;
    };
    // The rows named up use flags 0003 and the one named down uses 0002. The
    // cellular-beside-wireless row shows that any non-cellular default route clears transient. The
    // malformed row pairs a truncated line with unparsable flags, and neither may count.
    const std::vector<Case> cases {
        { "a wired default route", route("eth0", "00000000", "0003", "00000000"), true, false },
        { "only a local network", route("eth0", "0000A8C0", "0001", "00FFFFFF"), false, false },
        { "a default route that is down", route("eth0", "00000000", "0002", "00000000"), false, false },
        { "a cellular default route", route("wwan0", "00000000", "0003", "00000000"), true, true },
        { "cellular beside wireless", route("ppp0", "00000000", "0003", "00000000") + route("wlan0", "00000000", "0003", "00000000"), true, false },
        { "malformed lines", "eth0\t00000000\n" + route("eth0", "00000000", "zz", "00000000"), false, false },
        { "no routes", "", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto flags = Reachability::parseRouteTable(kHeader + c.routes);
        EXPECT_EQ(flags.reachable, c.reachable);
        EXPECT_EQ(flags.transientConnection, c.transient);
        // connectionRequired must stay false for every table, whatever it holds.
        EXPECT_FALSE(flags.connectionRequired);
    }
}

TEST(ReachabilityTest, AnUnreadableTableGivesNoFlags)
{
    // The process id in the directory name keeps concurrent runs of the test binary from sharing
    // files.
    auto dir = std::filesystem::temp_directory_path() / ("cq-route-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A path that does not exist gives an empty result, not flags saying the network is
    // unreachable.
    EXPECT_FALSE(Reachability::defaultRouteFlags(dir / "missing"));

    // The temporary ofstream is flushed and closed at the end of this statement, before the file
    // is read below.
    std::ofstream(dir / "route") << kHeader << route("eth0", "00000000", "0003", "00000000");
    auto flags = Reachability::defaultRouteFlags(dir / "route");
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->reachable);
    std::filesystem::remove_all(dir);
}

}
