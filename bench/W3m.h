#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// w3m, the yardstick of the post benchmarks: the same bodies rendered to
// text at 120 columns by a terminal browser.
class W3m {
public:
    // The installed program, or empty (scripts/bench installs it).
    static std::string program();
    // One process reading the HTML file, its output thrown away.
    static bool run(const std::string& program, const std::string& file);
    // Posts per second when w3m reads the bodies from one file, over
    // `passes` runs; nothing without w3m.
    static std::optional<double> postsPerSecond(const std::vector<std::string>& bodies, int passes);
};

}
