// Runs scripts/run on a pseudo-terminal as a user would, with the programs of
// this build: the terminal's keys reach only the client, and the sample
// forum ends with the script whichever way the client ends.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

#if defined(CQ_RUN_SCRIPT_PATH) && defined(CQ_SLATEWISE_PATH) && defined(CQ_SAMPLE_FORUM_PATH)

using Clock = std::chrono::steady_clock;

// scripts/run in a session of its own, with the pseudo-terminal as its
// controlling terminal, as a terminal window starts a command.
class RunOnTerminal {
public:
    RunOnTerminal(const std::filesystem::path& build, const std::vector<std::string>& arguments,
        const std::string& forumArguments = "--require-login")
    {
        std::vector<std::string> args { "/bin/bash", CQ_RUN_SCRIPT_PATH };
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (!entry.starts_with("CQ_RUN_") && !entry.starts_with("CQ_SAMPLE_FORUM_ARGS="))
                env.push_back(entry);
        }
        env.push_back("CQ_RUN_BUILD_DIR=" + build.string());
        env.push_back("CQ_RUN_PREBUILT=1");
        // The forum asks for an account at start: the sign-in form is the first screen.
        env.push_back("CQ_SAMPLE_FORUM_ARGS=" + forumArguments);
        env.push_back("TERM=xterm");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // The child only execs: forkpty made it a session with the terminal
        // as its controlling one, as a terminal window starts a command.
        winsize size { 24, 80, 0, 0 };
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (master_ >= 0) {
            ::fcntl(master_, F_SETFD, FD_CLOEXEC);
            ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        }
    }

    ~RunOnTerminal()
    {
        // The script and whatever of its session is left: the client.
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            if (!ended_)
                ::waitpid(pid_, nullptr, 0);
        }
        closeTerminal();
    }

    RunOnTerminal(const RunOnTerminal&) = delete;
    RunOnTerminal& operator=(const RunOnTerminal&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    // The terminal's modes as the next program on it finds them.
    termios modes() const
    {
        termios modes {};
        ::tcgetattr(master_, &modes);
        return modes;
    }

    // Types as a person at the terminal: the terminal turns Ctrl-C into an
    // interrupt of the programs in its foreground.
    void type(const std::string& bytes)
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // As when the terminal's window is closed: the session gets a hang-up.
    void closeTerminal()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // Reads what the programs write until `done` holds or the script ends;
    // false when `seconds` pass first.
    bool runUntil(const std::function<bool()>& done, double seconds)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() >= until || ended_)
                return false;
            if (master_ >= 0) {
                pollfd fd { master_, POLLIN, 0 };
                ::poll(&fd, 1, 20);
                char chunk[65536];
                ssize_t n;
                while ((n = ::read(master_, chunk, sizeof chunk)) > 0)
                    output_.append(chunk, static_cast<std::size_t>(n));
            } else {
                ::poll(nullptr, 0, 20);
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                ended_ = true;
        }
        return true;
    }

    bool waitForOutput(const std::string& text, double seconds = 120)
    {
        return runUntil([&] { return output_.find(text) != std::string::npos; }, seconds);
    }

    bool waitForEnd(double seconds = 60)
    {
        runUntil([] { return false; }, seconds);
        return ended_;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_;
};

// The children of a process, from /proc.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; in >> child;)
        children.push_back(child);
    return children;
}

// Waits until `done` holds; false when `seconds` pass first.
bool eventually(const std::function<bool()>& done, double seconds)
{
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() >= until)
            return false;
        ::poll(nullptr, 0, 20);
    }
    return true;
}

// Whether anything listens on the loopback port.
bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Whether the forum answers a request, as the client's next one would.
bool forumAnswers(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(30, 0);
    auto picture = client.Get("/forum/images/harbour.png");
    return picture && picture->status == 200;
}

// Whether `pid` runs the client (and has not ended).
bool isClient(pid_t pid)
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == std::filesystem::canonical(CQ_SLATEWISE_PATH);
}

// The client that scripts/run started.
pid_t clientOf(RunOnTerminal& run)
{
    for (pid_t child : childrenOf(run.pid()))
        if (isClient(child))
            return child;
    return 0;
}

void signalClient(RunOnTerminal& run, int signal)
{
    if (const pid_t client = clientOf(run))
        ::kill(client, signal);
}

class RunScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/cq-run-script-XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        build_ = folder;
        // The programs of this build where scripts/run looks for them.
        std::filesystem::create_directories(build_ / "app");
        std::filesystem::create_directories(build_ / "tools/sample-forum");
        std::filesystem::create_symlink(CQ_SLATEWISE_PATH, build_ / "app/slatewise");
        std::filesystem::create_symlink(CQ_SAMPLE_FORUM_PATH, build_ / "tools/sample-forum/sample-forum");
    }
    void TearDown() override { std::filesystem::remove_all(build_); }

    // Starts the branded edition in line mode through scripts/run, signs
    // in, and starts a reply to a private message: text not sent yet.
    // Answers the forum's port (0 when it never said).
    int startWriting(RunOnTerminal& run)
    {
        const int port = forumPort(run);
        if (port == 0 || !run.waitForOutput("==== 0"))
            return 0;
        for (const char* line : { "field 1 demo", "field 2 sample-pass", "return", "tab Messages", "1", "press Reply",
                 "type Dear Olaf, the pier at ten?" }) {
            const std::size_t frames = frameCount(run.output());
            run.type(std::string(line) + "\n");
            if (!run.runUntil([&] { return frameCount(run.output()) > frames; }, 120))
                return 0;
        }
        return port;
    }

    // The forum's port, from the line in which scripts/run names it; 0 when
    // it never does.
    static int forumPort(RunOnTerminal& run)
    {
        std::smatch found;
        const std::regex at("at http://127\\.0\\.0\\.1:([0-9]+)/forum");
        if (!run.runUntil([&] { return std::regex_search(run.output(), found, at); }, 120))
            return 0;
        return std::stoi(found[1].str());
    }

    static std::size_t frameCount(const std::string& output)
    {
        std::size_t count = 0;
        for (std::size_t at = output.find("\n===="); at != std::string::npos; at = output.find("\n====", at + 1))
            ++count;
        return count;
    }

    std::filesystem::path build_;
};

TEST_F(RunScriptTest, CtrlCAtTheClientLeavesTheForumAnswering)
{
    RunOnTerminal run(build_, { "--line", "--width=60" });
    ASSERT_GT(run.pid(), 0);
    const int port = startWriting(run);
    ASSERT_NE(port, 0) << run.output();

    // Ctrl-C: the client asks before it throws the reply away, and the
    // forum that is to take the reply is still there.
    run.type("\x03");
    ASSERT_TRUE(run.waitForOutput("Quit and throw away", 60)) << run.output();
    EXPECT_TRUE(forumAnswers(port)) << run.output();
    run.type("\n");
    ASSERT_TRUE(run.waitForOutput("! kept", 60)) << run.output();
    EXPECT_TRUE(forumAnswers(port)) << run.output();

    run.type("quit\n");
    ASSERT_TRUE(run.runUntil([&] { return run.output().find("Quit and throw away") != run.output().rfind("Quit and throw away"); }, 60))
        << run.output();
    run.type("y\n");
    EXPECT_TRUE(run.waitForEnd()) << run.output();
    EXPECT_TRUE(eventually([&] { return !listening(port); }, 30)) << run.output();
}

TEST_F(RunScriptTest, TheForumEndsWithTheScriptWhicheverWayTheClientEnds)
{
    const struct {
        const char* name;
        std::function<void(RunOnTerminal&)> end;
        bool clientEnds = true;
    } ends[] = {
        { "the client quits", [](RunOnTerminal& run) { run.type("quit\n"); } },
        { "the client is killed", [](RunOnTerminal& run) { signalClient(run, SIGKILL); } },
        { "the terminal closes", [](RunOnTerminal& run) { run.closeTerminal(); } },
        // Nothing of the script runs: the forum's input ends with it.
        { "the script is killed", [](RunOnTerminal& run) { ::kill(run.pid(), SIGKILL); }, false },
        // The client ends with it, as on its own signal, rather than stay
        // on without a forum.
        { "the script is sent TERM", [](RunOnTerminal& run) { ::kill(run.pid(), SIGTERM); } },
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        RunOnTerminal run(build_, { "--line", "--width=60" });
        ASSERT_GT(run.pid(), 0);
        const int port = forumPort(run);
        ASSERT_NE(port, 0) << run.output();
        ASSERT_TRUE(run.waitForOutput("==== 0")) << run.output();
        const pid_t client = clientOf(run);
        ASSERT_NE(client, 0);

        end.end(run);
        EXPECT_TRUE(run.waitForEnd()) << run.output();
        EXPECT_TRUE(eventually([&] { return !listening(port); }, 30)) << run.output();
        if (end.clientEnds) {
            EXPECT_FALSE(isClient(client)) << "the client runs on without the script";
        }
    }
}

// A client that dies on a signal leaves no echo and the alternate screen
// behind: the script gives the terminal back as it found it.
TEST_F(RunScriptTest, TheTerminalIsGivenBackWhenTheClientDiesOnASignal)
{
    for (int signal : { SIGSEGV, SIGKILL }) {
        SCOPED_TRACE(sigabbrev_np(signal));
        RunOnTerminal run(build_, {});
        ASSERT_GT(run.pid(), 0);
        const termios before = run.modes();
        // The full screen is up, in the client's modes.
        ASSERT_TRUE(run.waitForOutput("\x1b[?1049h")) << run.output();
        ASSERT_FALSE(run.modes().c_lflag & ECHO);

        signalClient(run, signal);
        ASSERT_TRUE(run.waitForEnd()) << run.output();
        const termios after = run.modes();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        const std::size_t left = run.output().rfind("\x1b[?1049l");
        EXPECT_TRUE(left != std::string::npos && left > run.output().rfind("\x1b[?1049h")) << "still on the alternate screen";
    }
}

// The last run's port is free, but the forum refuses its options: the user
// is told why, not that the port is taken.
TEST_F(RunScriptTest, AForumThatRefusesItsOptionsSaysSo)
{
    std::filesystem::create_directories(build_ / "demo-home");
    std::ofstream(build_ / "demo-home/sample-forum-port") << "43211\n";
    RunOnTerminal run(build_, { "--line" }, "--slow=vote:1");
    ASSERT_GT(run.pid(), 0);
    EXPECT_TRUE(run.waitForEnd()) << run.output();
    EXPECT_NE(run.output().find("no command is named vote"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("is taken"), std::string::npos) << run.output();
}

#endif

}
