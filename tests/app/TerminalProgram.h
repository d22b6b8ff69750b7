#pragma once

// A program started on the other end of a pseudo-terminal, for the tests
// that meet the editions full screen as a terminal would.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace cqtest {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program on the other end of a pseudo-terminal of 80x24 cells of 10x20
// pixels: what it writes is collected, what the test types is written as
// the terminal takes it.
class TerminalProgram {
public:
    using Clock = std::chrono::steady_clock;

    // The environment of a run in `home` against the sample forum, as the
    // program's user would have it; `extra` adds to it or overrides.
    static std::vector<std::string> environment(const std::filesystem::path& home, const std::string& forumURL,
        const std::string& centralURL, const std::vector<std::string>& extra = {})
    {
        std::filesystem::create_directories(home);
        const char* path = std::getenv("PATH");
        std::vector<std::string> out {
            "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_DATA_HOME=" + (home / "share").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_STATE_HOME=" + (home / "state").string(),
            "LANG=C.UTF-8",
            "TERM=xterm-256color",
            "CQ_KEYCHAIN=memory",
            "CQ_BRANDED_FORUM_URL=" + forumURL,
            "CQ_CENTRAL_URL=" + centralURL,
            "CQ_DEVICE_TOKEN=0123456789abcdef0123456789abcdef",
        };
        for (const auto& setting : extra) {
            const auto name = setting.substr(0, setting.find('=') + 1);
            std::erase_if(out, [&](const std::string& s) { return s.starts_with(name); });
            out.push_back(setting);
        }
        return out;
    }

    TerminalProgram(const std::string& path, const std::vector<std::string>& environment)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0)
            return;
        winsize size { 24, 80, 800, 480 };
        ::ioctl(master_, TIOCSWINSZ, &size);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        std::vector<std::string> args { path };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // Only calls that are safe after a fork of a threaded process.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int slave = ::open(name, O_RDWR);
            if (slave < 0)
                ::_exit(126);
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
            if (slave > 2)
                ::close(slave);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }

    ~TerminalProgram()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }

    bool started() const { return pid_ > 0; }
    const std::string& output() const { return output_; }
    void type(const std::string& bytes) { typing_ += bytes; }
    // A key pressed on its own, as a person does after reading the screen:
    // the program's pause rules take it for a key, not part of a burst.
    void press(const std::string& bytes)
    {
        runUntil([] { return false; }, 0.6);
        type(bytes);
    }
    bool typed() const { return typing_.empty(); }

    // Runs the terminal until `done` holds; false after `seconds`.
    bool runUntil(const std::function<bool()>& done, double seconds)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() >= until || exited_)
                return false;
            pollfd fd { master_, static_cast<short>(POLLIN | (typing_.empty() ? 0 : POLLOUT)), 0 };
            ::poll(&fd, 1, 10);
            char chunk[65536];
            ssize_t n;
            while ((n = ::read(master_, chunk, sizeof chunk)) > 0)
                output_.append(chunk, static_cast<std::size_t>(n));
            if (!typing_.empty()) {
                n = ::write(master_, typing_.data(), std::min<std::size_t>(typing_.size(), 512));
                if (n > 0)
                    typing_.erase(0, static_cast<std::size_t>(n));
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
                // What it wrote last, up to the end of the terminal.
                while ((n = ::read(master_, chunk, sizeof chunk)) > 0)
                    output_.append(chunk, static_cast<std::size_t>(n));
            }
        }
        return true;
    }
    // Waits for `text` to be written, at or after `from` in the output.
    bool waitFor(const std::string& text, double seconds, std::size_t from = 0)
    {
        return runUntil([&] { return output_.find(text, from) != std::string::npos; }, seconds);
    }
    // The exit status; nothing when it did not end within `seconds`.
    std::optional<int> waitForExit(double seconds)
    {
        runUntil([this] { return exited_; }, seconds);
        if (!exited_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_)
                return std::nullopt;
            exited_ = true;
            status_ = status;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    void signal(int number) { ::kill(pid_, number); }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
    std::string typing_;
};

}
