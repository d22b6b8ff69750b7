#pragma once

#include "core/RouteEntry.h"
#include "kit/ui/Navigator.h"

#include <string>
#include <string_view>
#include <vector>

namespace cq {

// The URL routes of the program's screens, mapped once at launch and kept
// for the life of the process. Routes that live only with a screen (the
// password prompt, polls, likes, the option picker) are mapped by that
// screen and are not here. It makes every screen, so it stands above all
// of them, with the editions.
class RouteTable {
public:
    using Entry = RouteEntry;

    // Hands the table to the application, and the screens' openers to the
    // screens that use them: the entry points call it before the start.
    static void install();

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
