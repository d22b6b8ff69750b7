#pragma once

#include "console/input/TypedTextGuard.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace console {

// Where the text the user typed and did not send goes when the program is
// ended from outside (a hang-up, a termination request): a file of its own
// in the state folder, readable by the user alone, which the next start
// names once.
class UnsentTextFile {
public:
    // Writes the texts to a new file in `folder`: its path, or nothing with
    // why in `error`.
    static std::optional<std::filesystem::path> save(const std::vector<TypedTextGuard::Held>& texts, const std::filesystem::path& folder,
        std::string& error);
    // What the start says about texts saved when the program last ended, the
    // first time only; "" when there are none.
    static std::string takeNote(const std::filesystem::path& folder);
};

}
