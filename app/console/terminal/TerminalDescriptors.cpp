/*
 * Gives the full screen its own stream on a close-on-exec copy of standard output, and moves
 * standard output and error to a log or /dev/null with dup2 after saving copies of both; restore
 * puts those copies back and closes them. Every move flushes stdio first, so buffered text lands
 * where it was written for.
 */
#include "console/terminal/TerminalDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace console {

TerminalDescriptors::~TerminalDescriptors()
{
    restore();
    if (screen_)
        std::fclose(screen_);
}

std::FILE* TerminalDescriptors::screen()
{
    if (screen_)
        return screen_;
    std::fflush(stdout);
    // Not for the programs started: the terminal reaches them only when
    // handed over.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return nullptr;
    screen_ = ::fdopen(fd, "w");
    if (!screen_)
        ::close(fd);
    return screen_;
}

bool TerminalDescriptors::divert(int log)
{
    if (diverted())
        return true;
    const int null = log < 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    const int target = log < 0 ? null : log;
    bool moved = false;
    if (target >= 0) {
        // Copies are taken at descriptor 3 or above, so they never take a standard slot. If either
        // copy fails, restore below puts back the one taken and sets both to -1, which keeps
        // diverted() false.
        savedOutput_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        savedError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (savedOutput_ >= 0 && savedError_ >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            moved = ::dup2(target, STDOUT_FILENO) >= 0 && ::dup2(target, STDERR_FILENO) >= 0;
        }
        if (!moved)
            restore();
    }
    if (null >= 0)
        ::close(null);
    return moved;
}

void TerminalDescriptors::restore()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedOutput_ >= 0) {
        ::dup2(savedOutput_, STDOUT_FILENO);
        ::close(savedOutput_);
    }
    if (savedError_ >= 0) {
        ::dup2(savedError_, STDERR_FILENO);
        ::close(savedError_);
    }
    savedOutput_ = savedError_ = -1;
}

}
