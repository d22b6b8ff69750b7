// Starts the branded edition full screen on a pseudo-terminal, against the
// sample forum, the way a terminal would meet it: the test answers the
// program's question about graphics (at once, late, unterminated, or not at
// all), pastes keys while it starts, types, and ends it with a signal.

#include "SampleForum.h"
#include "TerminalProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

#ifdef CQ_SLATEWISE_PATH

using cqtest::readFile;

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
    const auto environment = cqtest::TerminalProgram::environment(home, forum.forumURL(), forum.centralURL());
    cqtest::TerminalProgram program(CQ_SLATEWISE_PATH, environment);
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
