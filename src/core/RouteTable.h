#pragma once

#include "kit/ui/Navigator.h"

#include <string>
#include <string_view>
#include <vector>

namespace cq {

// The URL routes of the program's screens, mapped once at launch and kept
// for the life of the process. Routes that live only with a screen (the
// password prompt, polls, likes, the option picker) are mapped by that
// screen and are not here.
class RouteTable {
public:
    struct Entry {
        std::string pattern;
        kit::RouteKind kind = kit::RouteKind::New;
        // The platform's transition number (1: flip from the left).
        int transition = 0;
        // Makes the screen; empty while the screen is not built.
        kit::Navigator::Factory factory;
    };

    // Every route, in the order the launch maps them.
    static std::vector<Entry> standard();

    // The routes a link in a post may open: screens that only show forum
    // content. The likes route is mapped later by the thread screen.
    static const std::vector<std::string>& contentRoutes();

    // Maps, in order, the entries that have a factory, and lets content
    // open the content routes.
    static void registerAll(kit::Navigator& navigator, const std::vector<Entry>& entries);

    // Gives the entry of `pattern` a factory. False when no entry has it.
    static bool setFactory(std::vector<Entry>& entries, std::string_view pattern, kit::Navigator::Factory factory);
};

}
