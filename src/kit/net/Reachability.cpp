/*
 * Reports whether the kernel's routing table holds an up IPv4 default route, and whether that
 * route goes over a ppp or wwan interface. defaultRouteFlags only loads the file and hands its
 * text to parseRouteTable.
 */
#include "kit/net/Reachability.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kit {

namespace {

    constexpr unsigned long kRouteUp = 0x1;

    std::vector<std::string> fieldsOf(const std::string& line)
    {
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string field;
        while (in >> field)
            fields.push_back(field);
        return fields;
    }

    bool isTransientInterface(std::string_view name)
    {
        return name.starts_with("ppp") || name.starts_with("wwan");
    }

}

std::optional<Reachability::Flags> Reachability::defaultRouteFlags(const std::filesystem::path& table)
{
    std::ifstream in(table);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // A read that fails partway through gives nullopt rather than flags taken from part of a
    // table.
    if (in.bad())
        return std::nullopt;
    return parseRouteTable(text.str());
}

Reachability::Flags Reachability::parseRouteTable(std::string_view table)
{
    Flags flags;
    std::istringstream in { std::string(table) };
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        auto fields = fieldsOf(line);
        // A default route has a zero destination and a zero mask. A line with fewer than eight
        // fields is skipped, and so is one whose flags field is not hexadecimal.
        if (fields.size() < 8 || fields[1] != "00000000" || fields[7] != "00000000")
            continue;
        unsigned long routeFlags = 0;
        try {
            routeFlags = std::stoul(fields[3], nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        if (!(routeFlags & kRouteUp))
            continue;
        // A wired or wireless default route wins over a cellular one.
        bool transient = isTransientInterface(fields[0]);
        // The first usable route sets the flags. A later route replaces them only while the kept
        // route is transient, so ppp0 then eth0 and eth0 then ppp0 both end with
        // transientConnection false.
        if (!flags.reachable || flags.transientConnection) {
            flags.reachable = true;
            flags.transientConnection = transient;
        }
    }
    return flags;
}

}
