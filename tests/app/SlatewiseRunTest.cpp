// Runs the branded edition as a user would, against the sample forum, in line
// mode with a script, and reads the frames it printed.

#include "SampleForum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

#ifdef CQ_SLATEWISE_PATH

struct Run {
    int status = -1;
    std::string output;
};

// Starts the program with `environment` added to this one's, writes the
// script to its input and reads its output until it ends (or `limit` seconds
// pass, when it is killed).
Run runProgram(const std::string& path, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment, const std::string& script, double limit)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!environment.contains(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& [key, value] : environment)
        env.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args { path };
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    Run run;
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return run;
    }
    // The script is small: the pipe takes it whole.
    [[maybe_unused]] auto written = ::write(in[1], script.data(), script.size());
    ::close(in[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fd { out[0], POLLIN, 0 };
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        run.output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// One printed frame: the command that led to it ("start" for the first)
// and its text, messages included.
struct PrintedFrame {
    std::string command;
    std::string text;
};

std::vector<PrintedFrame> framesOf(const std::string& output)
{
    std::vector<PrintedFrame> frames;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.starts_with("==== ") && line.ends_with(" ====")) {
            const auto colon = line.find(": ");
            frames.push_back({ line.substr(colon + 2, line.size() - colon - 2 - 5), {} });
        } else if (!frames.empty()) {
            frames.back().text += line + "\n";
        }
        start = end + 1;
    }
    return frames;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SlatewiseRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        home_ = std::filesystem::temp_directory_path() / ("cq-run-" + std::to_string(::getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
    }
    void TearDown() override { std::filesystem::remove_all(home_); }

    // The branded edition in line mode, in a home of its own, on `forum`.
    ::Run runSlatewise(const sample::SampleForum& forum, const std::string& script)
    {
        return runProgram(CQ_SLATEWISE_PATH, { "--line", "--width=60" },
            {
                { "HOME", home_.string() },
                { "XDG_CONFIG_HOME", (home_ / ".config").string() },
                { "XDG_DATA_HOME", (home_ / ".local/share").string() },
                { "XDG_CACHE_HOME", (home_ / ".cache").string() },
                { "CQ_BRANDED_FORUM_URL", forum.forumURL() },
                { "CQ_CENTRAL_URL", forum.centralURL() },
                { "CQ_DEVICE_TOKEN", "0123456789abcdef0123456789abcdef" },
            },
            script, 120);
    }

    std::filesystem::path home_;
};

#ifdef CQ_COLLOQUO_PATH

// The multi-forum edition, run the same way.
class ColloquoRunTest : public SlatewiseRunTest {
protected:
    ::Run runColloquo(const sample::SampleForum& forum, const std::string& script)
    {
        return runProgram(CQ_COLLOQUO_PATH, { "--line", "--width=60" },
            {
                { "HOME", home_.string() },
                { "XDG_CONFIG_HOME", (home_ / ".config").string() },
                { "XDG_DATA_HOME", (home_ / ".local/share").string() },
                { "XDG_CACHE_HOME", (home_ / ".cache").string() },
                { "CQ_CENTRAL_URL", forum.centralURL() },
                { "CQ_DEVICE_TOKEN", "0123456789abcdef0123456789abcdef" },
            },
            script, 120);
    }
};

#endif

TEST_F(SlatewiseRunTest, AUserSignsInToTheSampleForumAndChoosesATab)
{
    // A forum for members only: the shell asks for an account at start.
    sample::SampleForum::Options options;
    options.guestRequiresLogin = true;
    sample::SampleForum forum(options);
    forum.start(0);
    const auto [name, password] = forum.account();

    const std::string script = "field 1 " + name + "\n"
                               "field 2 wrong-" + password + "\n"
                               "return\n"
                               "press OK\n"
                               "field 2 " + password + "\n"
                               "return\n"
                               "tab Help\n"
                               "quit\n";
    const auto run = runSlatewise(forum, script);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto frames = framesOf(run.output);
    // One frame at start and one after each command but the last.
    ASSERT_EQ(frames.size(), 8u) << run.output;
    const auto& start = frames[0].text;
    const auto& refused = frames[3].text;
    const auto& signedIn = frames[6].text;
    const auto& tab = frames[7].text;

    // The shell opened the sign-in form over itself, with no alert: the
    // device token took the push registration's successful road.
    EXPECT_TRUE(contains(start, "[Login]")) << start;
    EXPECT_FALSE(contains(start, "+---")) << start;

    // A wrong password is refused with the forum's message.
    EXPECT_TRUE(contains(refused, "| Error")) << refused;
    EXPECT_TRUE(contains(refused, "invalid user name or password")) << refused;

    // The right one closes the form: the forum's tabs show, and no alert.
    EXPECT_FALSE(contains(signedIn, "[Login]")) << signedIn;
    EXPECT_FALSE(contains(signedIn, "+---")) << signedIn;
    EXPECT_TRUE(contains(signedIn, "Help")) << signedIn;

    EXPECT_EQ(frames[7].command, "tab Help");
    // The chosen tab is marked, whatever its place among the forum's tabs.
    EXPECT_TRUE(contains(tab, " Help]")) << tab;
    EXPECT_FALSE(contains(tab, "+---")) << tab;
    EXPECT_FALSE(contains(tab, "\n! ")) << tab;

    // The forum holds the signed-in session, and the device token reached it.
    EXPECT_EQ(forum.withDatabase([&](sample::SampleDatabase&) { return forum.sessions().size(); }), 1u);
    const auto tokens = forum.withDatabase([](sample::SampleDatabase& db) { return db.pushTokens(); });
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().second, "<01234567 89abcdef 01234567 89abcdef>");
    forum.stop();
}

TEST_F(SlatewiseRunTest, AReaderOpensAPostWithQuotesLinksAndPicturesAndQuits)
{
    sample::SampleForum forum;
    forum.start(0);
    // Help & Support, its formatting guide, and out: the screens go before
    // the program's process-wide services do.
    const auto run = runSlatewise(forum, "3\n1\nwait\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto frames = framesOf(run.output);
    ASSERT_EQ(frames.size(), 4u) << run.output;
    const auto& post = frames[3].text;
    EXPECT_TRUE(contains(post, "\xE2\x94\x82 Marta wrote:")) << post;
    EXPECT_TRUE(contains(post, "the counting thread[")) << post;
    EXPECT_TRUE(contains(post, "[image: harbour.png][")) << post;
    EXPECT_TRUE(contains(post, "caf\xC3\xA9")) << post;
    forum.stop();
}

#ifdef CQ_COLLOQUO_PATH

TEST_F(ColloquoRunTest, AThreadOfAForumOpenedFromTheDirectoryEndsCleanlyAtQuit)
{
    sample::SampleForum forum;
    forum.start(0);
    // Past the first start's notice, through the directory to a forum and
    // one of its threads. The directory's screens outlive the window: they
    // end with the program, and the thread screen above them with them.
    const auto run = runColloquo(forum, "press OK\nfield 1\n1\n1\n1\n2\n2\n2\nquit\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto frames = framesOf(run.output);
    ASSERT_EQ(frames.size(), 9u) << run.output;
    EXPECT_TRUE(contains(frames[8].text, "Photo of the week: harbour at dusk")) << frames[8].text;
    forum.stop();
}

#endif

#endif

}
