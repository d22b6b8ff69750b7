/*
 * Saves unsent texts to a new owner-only file named by the local time and records its path in a
 * note file for the next start. save() creates the file exclusively, writes each text under a
 * header and then replaces the note. takeNote() reads and deletes the note once. It reports the
 * path only while it names an existing unsent- file in the same folder.
 */
#include "console/terminal/UnsentTextFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace console {

namespace {

// Names the last saved file for the next start.
const char* const kNoteName = "unsent.last";

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    // write may take only part of the buffer, so the loop resumes at `done` and retries on EINTR;
    // a result of 0 or any other error is a failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file, never one that is there already (nor a link put in its place).
int createNew(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

std::string contents(const std::vector<TypedTextGuard::Held>& texts)
{
    std::string out;
    for (const auto& held : texts) {
        if (!out.empty())
            out += "\n";
        // Each text gets a header, for example screen "post" and field "subject" give "----- post:
        // subject -----", and an empty screen is called "text". The "\n" before every later header
        // leaves a blank line between texts.
        out += "----- " + (held.screen.empty() ? std::string("text") : held.screen);
        if (!held.field.empty())
            out += ": " + held.field;
        out += " -----\n" + held.text;
        if (!held.text.empty() && held.text.back() != '\n')
            out += "\n";
    }
    return out;
}

}

std::optional<std::filesystem::path> UnsentTextFile::save(const std::vector<TypedTextGuard::Held>& texts, const std::filesystem::path& folder,
    std::string& error)
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path path;
    int fd = -1;
    // Up to 100 names are tried: the first bare, the rest ending in -1, -2 and so on. Only a clash
    // (EEXIST) moves on; any other error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = folder / ("unsent-" + std::string(stamp) + (attempt ? "-" + std::to_string(attempt) : "") + ".txt");
        fd = createNew(path);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const bool written = writeAll(fd, contents(texts));
    // close runs even when the write failed, so the descriptor is always released.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The note for the next start; the file itself is what matters.
    const auto note = folder / kNoteName;
    std::error_code ec;
    // The old note is removed first because createNew refuses a path that already exists.
    std::filesystem::remove(note, ec);
    if (int noteFd = createNew(note); noteFd >= 0) {
        writeAll(noteFd, path.string());
        ::close(noteFd);
    }
    return path;
}

std::string UnsentTextFile::takeNote(const std::filesystem::path& folder)
{
    const auto note = folder / kNoteName;
    std::ifstream in(note, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream read;
    read << in.rdbuf();
    in.close();
    std::error_code ec;
    std::filesystem::remove(note, ec);
    const std::filesystem::path saved = read.str();
    // Only a file of ours, and only while it is there.
    if (saved.parent_path() != folder || !saved.filename().string().starts_with("unsent-") || !std::filesystem::is_regular_file(saved, ec))
        return {};
    return "the text left unsent when the program last ended is saved in " + saved.string();
}

}
