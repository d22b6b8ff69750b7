/*
 * Points HOME and the XDG config, data and cache variables at a temporary directory named after
 * the process id. This happens once per process, and the directory is removed at exit.
 */
#include "PrivateHome.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

void usePrivateHome()
{
    // The function-local static runs the lambda only on the first call, so later calls change
    // nothing.
    static const bool done = [] {
        const auto home = std::filesystem::temp_directory_path() / ("cq-bench-home-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        // The exit handler cannot capture variables, so it rebuilds the same path from getpid.
        // Removal errors are ignored.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("cq-bench-home-" + std::to_string(getpid())), ignored);
        });
        return true;
    }();
    (void)done;
}

}
