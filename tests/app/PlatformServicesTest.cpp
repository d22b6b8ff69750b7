/*
 * Checks the console's dealings with the host system: UrlOpener handing web and mail addresses to
 * BROWSER or the xdg tools, terminal options, the launch and help screens, and the log file. The
 * UrlOpener fixture writes a shell script that records each argument it gets on its own line in
 * opened.txt. It sets BROWSER and PATH per case and restores them afterwards. Each open runs the
 * main loop until a report other than Trying arrives.
 */
#include "support/ScreenTest.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/KeyHandler.h"
#include "console/input/CommandTable.h"
#include "console/input/KeyTable.h"
#include "console/terminal/ConsoleOptions.h"
#include "console/terminal/CursesConsole.h"
#include "console/terminal/LogFile.h"
#include "console/presenter/Presenter.h"
#include "console/terminal/UrlOpener.h"

#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "core/LKWebController.h"
#include "kit/ui/Application.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, which the record checks treat as
    // nothing handed over.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UrlOpenerTest : public cqtest::ScreenTest {
protected:
    using Result = console::UrlOpener::Result;
    using State = Result::State;

    void SetUp() override
    {
        ScreenTest::SetUp();
        if (const char* browser = std::getenv("BROWSER"))
            savedBrowser_ = browser;
        if (const char* path = std::getenv("PATH"))
            savedPath_ = path;
        // A stand-in browser that writes down the arguments it was given.
        browser_ = home() / "browser.sh";
        record_ = home() / "opened.txt";
        // The script prints each argument on its own line into record_, so the file shows exactly
        // how an address was split into arguments. owner_all lets it run.
        std::ofstream(browser_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record_.string() << "'\n";
        std::filesystem::permissions(browser_, std::filesystem::perms::owner_all);
        bin_ = home() / "bin";
        std::filesystem::create_directories(bin_);
    }

    void TearDown() override
    {
        // BROWSER is unset again if it was unset before the case; PATH is always set back.
        if (savedBrowser_)
            ::setenv("BROWSER", savedBrowser_->c_str(), 1);
        else
            ::unsetenv("BROWSER");
        ::setenv("PATH", savedPath_.c_str(), 1);
        console::UrlOpener::reap();
        ScreenTest::TearDown();
    }

    // A program of the desktop's, first on the path (alone on it with `alone`).
    void desktopProgram(const std::string& name, const std::string& script, bool alone = false)
    {
        // Overwrites any earlier script of the same name, then puts bin_ first on PATH. With
        // alone, PATH is bin_ only, so no system copy of the other tool can be found.
        std::ofstream(bin_ / name) << "#!/bin/sh\n" << script << "\n";
        std::filesystem::permissions(bin_ / name, std::filesystem::perms::owner_all);
        ::setenv("PATH", (alone ? bin_.string() : bin_.string() + ":" + savedPath_).c_str(), 1);
    }
    void recordingDesktopProgram(const std::string& name)
    {
        // Gives a desktop tool's name to the recording script, so running that tool writes its
        // arguments to record_.
        std::filesystem::copy_file(browser_, bin_ / name, std::filesystem::copy_options::overwrite_existing);
        ::setenv("PATH", (bin_.string() + ":" + savedPath_).c_str(), 1);
    }

    // Every report until the last, which ends the wait for the programs.
    std::vector<Result> opened(const std::string& url, bool mail = false)
    {
        std::vector<Result> heard;
        auto report = [&](const Result& r) { heard.push_back(r); };
        const bool started = mail ? opener_.openMail(url, report) : opener_.open(url, report);
        // Waits up to 30 for a final report. The check then requires open's answer to match the
        // first report: true when it was Trying or nothing was heard, false when the first report
        // already ended the attempt.
        kit::RunLoop::main().runUntil([&] { return !heard.empty() && heard.back().state != State::Trying; }, 30);
        EXPECT_EQ(started, heard.empty() || heard.front().state == State::Trying) << url;
        return heard;
    }
    Result last(const std::string& url, bool mail = false)
    {
        auto heard = opened(url, mail);
        // With nothing heard, the default Result comes back.
        return heard.empty() ? Result {} : heard.back();
    }
    std::string openAndRecord(const std::string& url)
    {
        // Removing the old record first keeps a file from an earlier open from passing the check.
        std::filesystem::remove(record_);
        last(url);
        return readFile(record_);
    }

    // Addresses opened through the application go where the program sends
    // them; the test waits for the program.
    void openURLsAsTheProgramDoes()
    {
        // Application::openURL answers what opener_.open returned, but only after the main loop
        // has run until a final report, so the program has finished or been counted as opened.
        kit::Application::shared().setURLOpener([this](const std::string& url) {
            bool done = false;
            const bool started = opener_.open(url, [&done](const Result& r) { done = r.state != State::Trying; });
            kit::RunLoop::main().runUntil([&] { return done; }, 30);
            return started;
        });
    }

    console::UrlOpener opener_ { {} };
    std::filesystem::path browser_;
    std::filesystem::path record_;
    std::filesystem::path bin_;
    std::optional<std::string> savedBrowser_;
    std::string savedPath_;
};

// An address full of shell syntax reaches the browser unchanged as one argument, and no "pwned"
// file appears, so no shell ran it. The reports come as "opening … with …" while Trying, then
// "opened … with …".
TEST_F(UrlOpenerTest, WebAndMailAddressesGoToTheBrowserCommandAsOneArgument)
{
    ::setenv("BROWSER", browser_.c_str(), 1);
    // Shell syntax in an address stays text.
    const std::string url = "https://forum.example.com/t?x=1&y=$(touch pwned);'q'";
    std::filesystem::remove(record_);
    const auto heard = opened(url);
    EXPECT_EQ(readFile(record_), url + "\n");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, "opening " + url + " with " + browser_.string() + "\u2026");
    EXPECT_EQ(heard[1].state, State::Opened);
    EXPECT_EQ(heard[1].message, "opened " + url + " with " + browser_.string());
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_EQ(openAndRecord("mailto:team@example.com"), "mailto:team@example.com\n");

    // "%s" places the address; a missing first command gives way to the next.
    ::setenv("BROWSER", ("no-such-browser-here:" + browser_.string() + " --new-tab=%s --quiet").c_str(), 1);
    EXPECT_EQ(openAndRecord("http://example.org/"), "--new-tab=http://example.org/\n--quiet\n");

    // javascript:, file:, the app's own lk: scheme, and a bare "http:" are refused with Failed
    // before any program runs.
    for (const char* refused : { "javascript:alert(1)", "file:///etc/passwd", "lk://threadTableView/5", "http:" }) {
        const auto r = last(refused);
        EXPECT_EQ(r.state, State::Failed) << refused;
        EXPECT_EQ(r.message, std::string("only web and mail addresses open outside: ") + refused);
    }
    ::setenv("BROWSER", "no-such-browser-here", 1);
    // When the only browser named is missing, the message names it and the address.
    const auto r = last("https://example.org/");
    EXPECT_EQ(r.state, State::Failed);
    EXPECT_EQ(r.message, "not opened: no-such-browser-here not found; check BROWSER (https://example.org/)");
}

TEST_F(UrlOpenerTest, TheApplicationAnswersWhetherTheAddressOpened)
{
    auto& application = kit::Application::shared();
    openURLsAsTheProgramDoes();
    ::setenv("BROWSER", browser_.c_str(), 1);
    // True while BROWSER runs and false once it cannot be found. The opener is cleared afterwards
    // so no later case uses this fixture's opener.
    EXPECT_TRUE(application.openURL("https://example.org/rate"));
    ::setenv("BROWSER", "no-such-browser-here", 1);
    EXPECT_FALSE(application.openURL("https://example.org/rate"));
    application.setURLOpener(nullptr);
}

TEST_F(UrlOpenerTest, MailGoesToTheMailProgramThenToTheBrowserAndFailsWhenNoneTakesIt)
{
    ::setenv("PATH", bin_.c_str(), 1);
    ::unsetenv("BROWSER");
    // With PATH set to the still-empty bin_ and BROWSER unset, no program can take the mail.
    const std::string url = "mailto:ann@example.org?subject=a%20b&body=x%0D%0Ay";

    // Neither xdg-email nor xdg-open: the reason first, naming both, then
    // what to do; the mail itself (all of it, escaped) stays out.
    auto r = last(url, true);
    EXPECT_EQ(r.state, State::Failed);
    EXPECT_EQ(r.message, "mail not sent: xdg-email, xdg-open not found; install xdg-utils or set BROWSER to a program that takes mailto: links");

    ::setenv("BROWSER", browser_.c_str(), 1);
    std::filesystem::remove(record_);
    // Once BROWSER is set, the browser takes the whole mailto link as one argument, and the report
    // says the mail was handed over.
    r = last(url, true);
    EXPECT_EQ(r.state, State::Opened);
    EXPECT_EQ(r.message, "handed the mail to " + browser_.string());
    EXPECT_EQ(readFile(record_), url + "\n");

    recordingDesktopProgram("xdg-email");
    ::setenv("BROWSER", "no-such-browser-here", 1);
    std::filesystem::remove(record_);
    // A recording xdg-email takes the mail even though BROWSER names a missing program.
    EXPECT_EQ(last(url, true).state, State::Opened);
    EXPECT_EQ(readFile(record_), url + "\n");

    // openMail takes only mailto links; a web address fails.
    EXPECT_EQ(last("https://example.org/", true).state, State::Failed);

    // xdg-email runs but finds no mail program, and xdg-open is gone: the
    // package is there, so the advice names only the tool that is missing.
    ::unsetenv("BROWSER");
    // This replaces the recording xdg-email with one that exits 3, and alone leaves no xdg-open on
    // PATH. Status 3 is reported as finding no mail program, and the advice names only xdg-open.
    desktopProgram("xdg-email", "exit 3", true);
    r = last(url, true);
    EXPECT_EQ(r.state, State::Failed);
    EXPECT_EQ(r.message, "mail not sent: xdg-email found no mail program (status 3), xdg-open not found; "
                         "put xdg-open on PATH or set up a mail program for mailto: links or set BROWSER to a program that takes mailto: links");
}

TEST_F(UrlOpenerTest, ADesktopToolThatStartsAndFailsTakesNothingAndSaysWhyWhileItsWordsGoToTheLog)
{
    // As on a machine without a desktop mail program: xdg-email starts,
    // complains and exits 3; so does xdg-open.
    const auto log = home() / "programs.log";
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    // The opener is given a descriptor for the log file, and the programs' complaints are checked
    // in that file below.
    console::UrlOpener opener({ .output = output });
    ::unsetenv("BROWSER");
    desktopProgram("xdg-email", "echo \"xdg-email: no method available for opening '$1'\" >&2; exit 3");
    desktopProgram("xdg-open", "echo 'xdg-open: no method available' >&2; exit 3");
    std::vector<Result> heard;
    EXPECT_TRUE(opener.openMail("mailto:ann@example.org?body=hello", [&](const Result& r) { heard.push_back(r); }));
    // Each tool tried reports Trying once, then one final Failed names both tools with their
    // statuses, making three reports in all.
    kit::RunLoop::main().runUntil([&] { return heard.size() == 3; }, 30);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].message, "handing the mail to xdg-email\u2026");
    EXPECT_EQ(heard[1].message, "handing the mail to xdg-open\u2026");
    EXPECT_EQ(heard[2].state, State::Failed);
    EXPECT_EQ(heard[2].message, "mail not sent: xdg-email found no mail program (status 3), xdg-open found no program for it (status 3); "
                                "set up a mail program for mailto: links or set BROWSER to a program that takes mailto: links");
    ::close(output);
    // xdg-email's complaint has $1 filled with the full link, which shows the link reached it as
    // its first argument.
    EXPECT_NE(readFile(log).find("xdg-email: no method available for opening 'mailto:ann@example.org?body=hello'"), std::string::npos);

    // Any other program that fails says its status; a page is named.
    ::setenv("BROWSER", (bin_ / "xdg-open").c_str(), 1);
    // Run through BROWSER, even a script named xdg-open gets the general "failed (status 4)"
    // wording and the advice to check BROWSER.
    desktopProgram("xdg-open", "exit 4");
    EXPECT_EQ(last("https://example.org/").message,
        "not opened: " + (bin_ / "xdg-open").string() + " failed (status 4); check BROWSER (https://example.org/)");
}

TEST_F(UrlOpenerTest, ADesktopToolStillRunningAfterItsMomentHasTakenTheAddress)
{
    // Some tools stay with the program they started: this one until the
    // test lets it go.
    const auto gate = home() / "gate";
    // xdg-open blocks in cat reading this fifo until the test opens it for writing.
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    ::unsetenv("BROWSER");
    desktopProgram("xdg-open", "cat '" + gate.string() + "' >/dev/null");
    std::vector<Result> heard;
    EXPECT_TRUE(opener_.open("https://example.org/", [&](const Result& r) { heard.push_back(r); }));
    runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].state, State::Trying);
    // A program still running when kExitWait has passed on the clock counts as having taken the
    // address.
    advance(console::UrlOpener::kExitWait);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].state, State::Opened);
    EXPECT_EQ(heard[1].message, "opened https://example.org/ with xdg-open");
    // Let it go; its end is reaped, and nothing more is heard.
    ::close(::open(gate.c_str(), O_WRONLY));
    runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(UrlOpenerTest, AMailLinkReachesTheMailProgramWithOnlyRecipientsSubjectAndBody)
{
    // The desktop's programs, first on the path, write down what they got.
    for (const char* program : { "xdg-open", "xdg-email" })
        recordingDesktopProgram(program);
    ::unsetenv("BROWSER");
    openURLsAsTheProgramDoes();
    struct Case {
        const char* link;
        const char* handed;
    };
    // The link given and the exact link handed over: the scheme and the keys are lowercased, to=
    // moves into the address, and only recipients, cc, subject and body survive. A lone line feed
    // in the body becomes CR LF, and line breaks and other control characters are dropped from the
    // address and the subject; the body loses the control characters around its text.
    const Case cases[] = {
        { "mailto:victim@example.org?attach=/etc/passwd&cc=eve@evil.example",
            "mailto:victim@example.org?cc=eve@evil.example" },
        { "MAILTO:a@example.org,b@example.org?Subject=Hi&bcc=eve@evil.example&attachment=%2Fetc%2Fshadow&body=x%0Ay",
            "mailto:a@example.org,b@example.org?subject=Hi&body=x%0D%0Ay" },
        { "mailto:?to=a@example.org&in-reply-to=%3Cx%3E&X-Mailer=evil&subject=a%0D%0ABcc:%20eve@evil.example",
            "mailto:a@example.org?subject=aBcc%3A%20eve%40evil.example" },
        { "mailto:a@example.org%0D%0ABcc:eve@evil.example?body=%1B%5D52%3Bc%3Bx%07ok", "mailto:a@example.orgBcc%3Aeve@evil.example?body=%5D52%3Bc%3Bxok" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove(record_);
        // A link in a post opens as content.
        EXPECT_TRUE(kit::Navigator::global()->openFromContent(c.link));
        EXPECT_EQ(readFile(record_), std::string(c.handed) + "\n");
    }
}

TEST_F(UrlOpenerTest, TheBrowserCommandAndKeyHandTheWebPageToTheBrowser)
{
    // Every address maps to a web screen, so the page opens inside the app first.
    navigator().map("*", [](const std::string& url, const kit::Value& query) {
        return cq::LKWebController::initWithNavigatorURL(url, query);
    });
    openURLsAsTheProgramDoes();
    ::setenv("BROWSER", browser_.c_str(), 1);
    open("https://example.org/a?b=1");
    ASSERT_TRUE(topScreen<cq::LKWebController>()) << describeScreens();
    console::Presenter presenter(kit::Window::shared());
    presenter.setColumns(80);
    console::ConsoleActions actions(presenter);
    console::CommandInterpreter commands(actions);
    presenter.render();

    // Line mode's command, then the key's own action.
    EXPECT_EQ(commands.execute("browser").message, "");
    EXPECT_EQ(readFile(record_), "https://example.org/a?b=1\n");
    std::filesystem::remove(record_);
    runUntilIdle();
    presenter.render();
    // The screen action hands the same address over again, and no action sheet is left open
    // afterwards.
    EXPECT_EQ(actions.screen().openPageInBrowser(), "");
    EXPECT_EQ(readFile(record_), "https://example.org/a?b=1\n");
    EXPECT_EQ(window().topActionSheet(), nullptr) << "the sheet went with the press";
}

TEST(ConsoleOptionsTerminalTest, NoColorAndTerminalsThatCannotPlaceTextAreHonoured)
{
    struct Case {
        bool line;
        bool tty;
        const char* term;
        const char* noColor;
        bool lineMode;
        bool colours;
        bool note;
    };
    // Each case gives the line request, whether input and output are terminals, TERM, and
    // NO_COLOR, followed by the expected line mode, colours and note. Colours go off only for a
    // non-empty NO_COLOR. A terminal with TERM "dumb" or unset falls to line mode with a note. A
    // request for line mode, or output that is not a terminal, gives line mode without a note.
    const Case cases[] = {
        { false, true, "xterm-256color", nullptr, false, true, false },
        { false, true, "xterm-256color", "1", false, false, false },
        // NO_COLOR counts only when it is not empty.
        { false, true, "screen", "", false, true, false },
        { false, true, "dumb", nullptr, true, true, true },
        { false, true, nullptr, nullptr, true, true, true },
        // Asked for, or not a terminal: line mode without a note.
        { true, true, "xterm", nullptr, true, true, false },
        { false, false, "dumb", nullptr, true, true, false },
    };
    for (const auto& c : cases) {
        console::ConsoleOptions options;
        options.line = c.line;
        // The single tty flag is passed for both terminal checks.
        const auto t = options.terminal(c.tty, c.tty, c.term, c.noColor);
        EXPECT_EQ(t.lineMode, c.lineMode) << (c.term ? c.term : "unset");
        EXPECT_EQ(t.colours, c.colours) << (c.noColor ? c.noColor : "unset");
        EXPECT_EQ(!t.note.empty(), c.note) << (c.term ? c.term : "unset");
    }
}

TEST(LaunchScreenTest, TheWaitNamesTheEditionAndThatItIsStartingMidScreen)
{
    // On 80 by 24, the two text lines are the last of 13 lines and sit 35 spaces in, since (80 −
    // 9) / 2 rounds down to 35 for these nine-character texts. A cut name in 5 columns keeps 4
    // letters and ends in "~".
    const auto lines = console::CursesConsole::launchLines("Slatewise", 80, 24);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[11].plain(), std::string(35, ' ') + "Slatewise");
    EXPECT_EQ(lines[12].plain(), std::string(35, ' ') + "starting\u2026");
    // A name wider than the terminal is cut, not wrapped.
    EXPECT_EQ(console::CursesConsole::launchLines("Slatewise", 5, 2)[0].plain(), "Slat~");
}

// The help text must carry the run's note, the log path, and every key row's names and
// description. Every command appears as its usage line indented two spaces, with its description.
TEST(HelpScreenTest, ListsTheRunsNoteEveryKeyAndEveryCommand)
{
    std::string text;
    for (const auto& line : console::KeyHandler::helpLines("Sample forum at http://127.0.0.1:5000/forum", "/tmp/x.log"))
        text += line.plain() + "\n";
    EXPECT_NE(text.find("Sample forum at http://127.0.0.1:5000/forum"), std::string::npos);
    EXPECT_NE(text.find("/tmp/x.log"), std::string::npos);
    for (const auto& row : console::KeyTable::rows()) {
        EXPECT_NE(text.find(row.names), std::string::npos) << row.names;
        EXPECT_NE(text.find(row.does), std::string::npos) << row.names;
    }
    // Every command with its short forms, as the interpreter takes them.
    for (const auto& row : console::CommandTable::rows()) {
        EXPECT_NE(text.find("  " + console::CommandTable::usage(row)), std::string::npos) << row.does;
        EXPECT_NE(text.find(row.does), std::string::npos) << row.does;
        for (const char* word : row.words)
            EXPECT_EQ(console::CommandTable::find(word), &row) << word;
    }
}

TEST(HelpScreenTest, TheReadmesKeysAndCommandsAreTheTables)
{
    std::ifstream file(CQ_README_PATH);
    std::stringstream readme;
    readme << file.rdbuf();
    // The README must contain each table's generated markdown verbatim, so changing a table
    // without changing the README fails here.
    EXPECT_NE(readme.str().find(console::KeyTable::markdown()), std::string::npos)
        << "the README's keys section should hold the key table:\n" << console::KeyTable::markdown();
    EXPECT_NE(readme.str().find(console::CommandTable::markdown()), std::string::npos)
        << "the README's line mode should hold the command table:\n" << console::CommandTable::markdown();
}

class LogFileTest : public cqtest::ScreenTest { };

TEST_F(LogFileTest, EveryLineGoesToTheFileAndProblemsToTheStatusLine)
{
    const auto path = home() / "state" / "client.log";
    std::filesystem::create_directories(path.parent_path());
    std::vector<std::string> problems;
    {
        // The log closes when this block ends, before the file is read below. Only the warning
        // reaches onProblem, with its "WARNING: " prefix; every line is written to the file as
        // "LEVEL: text".
        console::LogFile log({ .path = path, .toStandardError = false, .onProblem = [&](const std::string& m) { problems.push_back(m); } });
        ASSERT_TRUE(log.isOpen());
        kit::Log::captureTo(nullptr);
        kit::Log::info("Started");
        kit::Log::warning("No Secret Service answers");
        runUntilIdle();
    }
    EXPECT_EQ(problems, (std::vector<std::string> { "WARNING: No Secret Service answers" }));
    const std::string written = readFile(path);
    EXPECT_NE(written.find("INFO: Started\nWARNING: No Secret Service answers\n"), std::string::npos);
    // The log is the user's alone.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}
