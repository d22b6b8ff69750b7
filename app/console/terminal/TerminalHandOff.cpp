#include "console/terminal/TerminalHandOff.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace console {

namespace {

// Gives the terminal's foreground to a process group. Asked from the
// background, that would stop this program on SIGTTOU, which is held off.
void giveForeground(int tty, pid_t group)
{
    if (tty < 0)
        return;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &ttou, &old);
    ::tcsetpgrp(tty, group);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool runnable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}


// In the child: a process group of its own, in the terminal's foreground,
// with the terminal (when there is one) on its standard descriptors.
std::function<void()> onTerminal(int tty)
{
    return [tty] {
        ::setpgid(0, 0);
        if (tty < 0)
            return;
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(tty, ::getpid());
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
    };
}

}

TerminalHandOff::TerminalHandOff(Console console)
    : console_(std::move(console))
{
}

TerminalHandOff::~TerminalHandOff()
{
    end();
}

bool TerminalHandOff::canRun(const std::string& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return runnable(program);
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos)
            end = dirs.size();
        const std::string dir(dirs.substr(start, end - start));
        if (runnable((dir.empty() ? "." : dir) + "/" + program))
            return true;
        start = end + 1;
    }
    return false;
}

int TerminalHandOff::run(const std::vector<std::string>& argv, Ended ended)
{
    if (busy())
        return EBUSY;
    if (argv.empty() || !canRun(argv.front()))
        return ENOENT;
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return ENXIO;
    if (console_.stepAside)
        console_.stepAside();
    const auto started = ChildWatch::start(argv, onTerminal(tty));
    const pid_t pid = started.pid;
    if (pid > 0) {
        // Either side may get there first; both make sure.
        ::setpgid(pid, pid);
        giveForeground(tty, pid);
    }
    if (started.error != 0) {
        giveForeground(tty, ::getpgrp());
        ::close(tty);
        if (console_.comeBack)
            console_.comeBack();
        return started.error;
    }
    tty_ = tty;
    ended_ = std::move(ended);
    watch_ = std::make_unique<ChildWatch>(
        pid, [this](int status) { finish(status); },
        [this, pid] {
            // There is no shell here to bring it back: it goes on.
            giveForeground(tty_, pid);
            ::kill(-pid, SIGCONT);
        });
    return 0;
}

int TerminalHandOff::runAndWait(const std::vector<std::string>& argv)
{
    // Without a terminal (a script), on this program's own descriptors.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    const auto started = ChildWatch::start(argv, onTerminal(tty));
    const pid_t pid = started.pid;
    int status = -started.error;
    if (pid > 0) {
        ::setpgid(pid, pid);
        giveForeground(tty, pid);
        for (;;) {
            if (::waitpid(pid, &status, WUNTRACED) < 0) {
                if (errno == EINTR)
                    continue;
                status = -errno;
                break;
            }
            if (!WIFSTOPPED(status))
                break;
            // There is no shell here to bring it back: it goes on.
            giveForeground(tty, pid);
            ::kill(-pid, SIGCONT);
        }
    }
    giveForeground(tty, ::getpgrp());
    if (tty >= 0)
        ::close(tty);
    return status;
}

void TerminalHandOff::finish(int status)
{
    giveForeground(tty_, ::getpgrp());
    ::close(tty_);
    tty_ = -1;
    auto ended = std::move(ended_);
    if (console_.comeBack)
        console_.comeBack();
    if (ended)
        ended(status);
}

void TerminalHandOff::end()
{
    if (!busy())
        return;
    const pid_t pid = watch_->pid();
    ::kill(-pid, SIGTERM);
    ::kill(-pid, SIGCONT);
    watch_.reset();
    giveForeground(tty_, ::getpgrp());
    ::close(tty_);
    tty_ = -1;
    ended_ = nullptr;
}

}
