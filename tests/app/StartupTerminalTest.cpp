// Starts the branded edition full screen on a pseudo-terminal, against the
// sample forum, the way a terminal would meet it: the test answers the
// program's question about graphics (at once, late, unterminated, or not at
// all), pastes keys while it starts, types, and ends it with a signal.

#include "SampleForum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

#ifdef CQ_SLATEWISE_PATH

using Clock = std::chrono::steady_clock;

// A program on the other end of a pseudo-terminal of 80x24 cells of 10x20
// pixels: what it writes is collected, what the test types is written as
// the terminal takes it.
class TerminalProgram {
public:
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
    bool waitFor(const std::string& text, double seconds)
    {
        return runUntil([&] { return output_.find(text) != std::string::npos; }, seconds);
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

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Bounds that only a hang reaches: a sound run takes a few seconds, more
// under the sanitizers on a busy machine.
constexpr double kPatience = 60;

// How the terminal answers the question about graphics.
enum class Answer { Kitty, Sixels, Late, Unterminated, None };

struct Case {
    const char* what;
    Answer answer;
    std::size_t paste;
    // What the log says pictures became; empty when the answer changed nothing.
    std::string pictures;
};

// What one run found wrong, empty when nothing.
std::string runCase(const Case& c, const sample::SampleForum& forum, const std::filesystem::path& home)
{
    std::filesystem::create_directories(home);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> environment {
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "share").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_STATE_HOME=" + (home / "state").string(),
        "LANG=C.UTF-8",
        "TERM=xterm-256color",
        "CQ_KEYCHAIN=memory",
        "CQ_BRANDED_FORUM_URL=" + forum.forumURL(),
        "CQ_CENTRAL_URL=" + forum.centralURL(),
        "CQ_DEVICE_TOKEN=0123456789abcdef0123456789abcdef",
    };
    TerminalProgram program(CQ_SLATEWISE_PATH, environment);
    if (!program.started())
        return "no pseudo-terminal";
    const std::string kitty = "\x1b_Gi=31;OK\x1b\\";
    const std::string attributes = c.answer == Answer::Sixels || c.answer == Answer::Late ? "\x1b[?62;4;22c" : "\x1b[?62;22c";
    if (!program.waitFor("\x1b[c", kPatience))
        return "the terminal was not asked";
    // Keys pasted while the program waits for the answer, the terminal's
    // answer among them.
    const std::string paste(c.paste, 'j');
    program.type(paste.substr(0, c.paste / 2));
    if (c.answer == Answer::Kitty)
        program.type(kitty + attributes);
    else if (c.answer == Answer::Sixels)
        program.type(attributes);
    else if (c.answer == Answer::Unterminated)
        program.type(kitty.substr(0, kitty.size() - 2) + attributes);
    program.type(paste.substr(c.paste / 2));
    // The forum list, under its tabs.
    if (!program.waitFor("Help & Support", kPatience))
        return "the forum's tabs never showed";
    const auto logPath = home / "state" / "Slatewise" / "slatewise.log";
    if (c.answer == Answer::Late) {
        program.type(attributes);
        if (!program.runUntil([&] { return readFile(logPath).find("pictures as") != std::string::npos; }, kPatience))
            return "the late answer was not taken";
    } else if (!program.runUntil([&] { return program.typed(); }, kPatience)) {
        return "the paste was not read";
    }
    if (program.output().find("Keys and commands") != std::string::npos)
        return "the answer ran as keys";
    program.type("?");
    if (!program.waitFor("Keys and commands", kPatience))
        return "a key typed after the start did nothing";
    const std::string log = readFile(logPath);
    const auto said = log.find("pictures as ");
    const std::string pictures = said == std::string::npos ? "" : log.substr(said + 12, log.find('\n', said) - said - 12);
    if (pictures != c.pictures)
        return "pictures as \"" + pictures + "\", not \"" + c.pictures + "\"";
    program.signal(SIGTERM);
    const auto status = program.waitForExit(kPatience);
    if (!status)
        return "SIGTERM did not end it";
    if (*status != 0)
        return "ended with " + std::to_string(*status);
    // The terminal is given back: the alternate screen left, the keypad reset.
    const auto left = program.output().rfind("\x1b[?1049l");
    if (left == std::string::npos || left < program.output().rfind("Keys and commands"))
        return "the terminal was not given back";
    return "";
}

TEST(StartupTerminalTest, TheStartUpQuestionNeitherBlocksNorEatsKeysAndSigtermAlwaysEndsTheProgram)
{
    sample::SampleForum forum;
    forum.start(0);
    const Case cases[] = {
        { "kitty, at once", Answer::Kitty, 0, "kitty graphics" },
        { "a sixel terminal, 200 keys pasted meanwhile", Answer::Sixels, 200, "sixels" },
        { "late, after the tabs showed", Answer::Late, 0, "sixels" },
        { "kitty's answer unterminated, 200 keys pasted", Answer::Unterminated, 200, "" },
        { "no answer, 10,000 keys pasted", Answer::None, 10000, "" },
    };
    const auto root = std::filesystem::temp_directory_path() / ("cq-startup-" + std::to_string(::getpid()));
    std::vector<std::string> faults(std::size(cases));
    // Each run spends a second on the launch screen: they run side by side.
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        runs.emplace_back([&, i] { faults[i] = runCase(cases[i], forum, root / std::to_string(i)); });
    for (auto& run : runs)
        run.join();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(faults[i], "") << cases[i].what;
    forum.stop();
    std::filesystem::remove_all(root);
}

#endif

}
