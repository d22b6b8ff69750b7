#pragma once

#include <string>
#include <vector>

namespace cq {

// The what's-new texts shipped with the application, oldest first.
class Changelog {
public:
    struct Entry {
        std::string version;
        std::vector<std::string> changelog;

        bool operator==(const Entry&) const = default;
    };

    static const std::vector<Entry>& entries();
};

}
