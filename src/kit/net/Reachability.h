#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kit {

// Whether the default route (the zero IPv4 address) can be reached, read
// from the kernel's routing table. Nothing is sent.
class Reachability {
public:
    struct Flags {
        bool reachable = false;
        // Reaching the route needs a connection to be made first (dial on
        // demand). Linux keeps no such routes, so it stays false here.
        bool connectionRequired = false;
        // The route goes through a cellular or dial-up link.
        bool transientConnection = false;
    };

    // The flags of the default route; nullopt when the table cannot be read.
    static std::optional<Flags> defaultRouteFlags(const std::filesystem::path& table = "/proc/net/route");
    // Reads a table in the form of /proc/net/route: a header line, then one
    // route a line (interface, destination, gateway, flags, ..., mask, ...).
    static Flags parseRouteTable(std::string_view table);
};

}
