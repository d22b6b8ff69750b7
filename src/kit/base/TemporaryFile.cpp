/*
 * Makes a uniquely named file in the bundle's temporary folder, fills it with the given bytes and
 * hands back an owner that removes the file when destroyed; on any failure the file is removed and
 * the answer is null.
 */
#include "kit/base/TemporaryFile.h"

#include "kit/base/Bundle.h"
#include "kit/base/Log.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kit {

std::shared_ptr<TemporaryFile> TemporaryFile::write(const Bytes& bytes, std::string_view prefix, std::string_view suffix)
{
    const auto folder = Bundle::main().temporaryDir();
    if (folder.empty()) {
        return nullptr;
    }
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
    // mkstemps opens the new file with O_EXCL and mode 0600.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        Log::error("A temporary file could not be made in " + folder.string() + ".");
        return nullptr;
    }
    std::size_t written = 0;
    // Short writes resume where they stopped and EINTR retries; an error or a zero-byte write
    // stops the loop, leaving `written` short so the file is discarded below.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && written == bytes.size();
    if (!ok) {
        ::unlink(pattern.c_str());
        Log::error("A temporary file could not be written in " + folder.string() + ".");
        return nullptr;
    }
    return std::shared_ptr<TemporaryFile>(new TemporaryFile(pattern));
}

TemporaryFile::~TemporaryFile()
{
    ::unlink(path_.c_str());
}

}
