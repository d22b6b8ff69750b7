#pragma once

#include "kit/base/Value.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace kit {

// A file in the process's private temporary folder (Bundle::temporaryDir(),
// mode 0700), made with mkstemps under a name nobody can guess, readable by
// the owner only, and removed when the object goes. Uploads hold one until
// their last attempt is over.
class TemporaryFile {
public:
    // Writes the bytes to a new file "<prefix>XXXXXX<suffix>". Null when the
    // folder or the file cannot be made or written; nothing is left behind.
    static std::shared_ptr<TemporaryFile> write(const Bytes& bytes, std::string_view prefix, std::string_view suffix);

    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TemporaryFile(std::filesystem::path path)
        : path_(std::move(path))
    {
    }

    std::filesystem::path path_;
};

}
