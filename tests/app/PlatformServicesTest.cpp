#include "support/ScreenTest.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/KeyHandler.h"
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

#include <sys/wait.h>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UrlOpenerTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (const char* browser = std::getenv("BROWSER"))
            saved_ = browser;
        // A stand-in browser that writes down the arguments it was given.
        browser_ = home() / "browser.sh";
        record_ = home() / "opened.txt";
        std::ofstream(browser_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record_.string() << "'\n";
        std::filesystem::permissions(browser_, std::filesystem::perms::owner_all);
    }

    void TearDown() override
    {
        if (saved_)
            ::setenv("BROWSER", saved_->c_str(), 1);
        else
            ::unsetenv("BROWSER");
        ScreenTest::TearDown();
    }

    // Opens and waits for the stand-in to finish; answers what it was given.
    std::string openAndWait(const std::string& url, console::UrlOpener::Result* result = nullptr)
    {
        std::filesystem::remove(record_);
        auto r = console::UrlOpener::open(url);
        if (result)
            *result = r;
        if (r.pid > 0)
            ::waitpid(r.pid, nullptr, 0);
        return readFile(record_);
    }

    // Addresses opened through the application go where the program sends
    // them; each waits for the program it started.
    void openURLsAsTheProgramDoes()
    {
        kit::Application::shared().setURLOpener([](const std::string& url) {
            auto r = console::UrlOpener::open(url);
            if (r.pid > 0)
                ::waitpid(r.pid, nullptr, 0);
            return r.opened;
        });
    }

    std::filesystem::path browser_;
    std::filesystem::path record_;
    std::optional<std::string> saved_;
};

TEST_F(UrlOpenerTest, WebAndMailAddressesGoToTheBrowserCommandAsOneArgument)
{
    ::setenv("BROWSER", browser_.c_str(), 1);
    console::UrlOpener::Result result;
    // Shell syntax in an address stays text.
    EXPECT_EQ(openAndWait("https://forum.example.com/t?x=1&y=$(touch pwned);'q'", &result),
        "https://forum.example.com/t?x=1&y=$(touch pwned);'q'\n");
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.message, "opened https://forum.example.com/t?x=1&y=$(touch pwned);'q' with " + browser_.string());
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_EQ(openAndWait("mailto:team@example.com"), "mailto:team@example.com\n");

    // "%s" places the address; a missing first command gives way to the next.
    ::setenv("BROWSER", ("no-such-browser-here:" + browser_.string() + " --new-tab=%s --quiet").c_str(), 1);
    EXPECT_EQ(openAndWait("http://example.org/"), "--new-tab=http://example.org/\n--quiet\n");

    for (const char* refused : { "javascript:alert(1)", "file:///etc/passwd", "lk://threadTableView/5", "http:" }) {
        auto r = console::UrlOpener::open(refused);
        EXPECT_FALSE(r.opened) << refused;
        EXPECT_EQ(r.message, std::string("only web and mail addresses open outside: ") + refused);
    }
    ::setenv("BROWSER", "no-such-browser-here", 1);
    auto r = console::UrlOpener::open("https://example.org/");
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.message, "not opened: no-such-browser-here not found; check BROWSER (https://example.org/)");
}

TEST_F(UrlOpenerTest, TheApplicationAnswersWhetherTheAddressOpened)
{
    auto& application = kit::Application::shared();
    std::vector<std::string> said;
    application.setURLOpener([&](const std::string& url) {
        auto r = console::UrlOpener::open(url);
        said.push_back(r.message);
        if (r.pid > 0)
            ::waitpid(r.pid, nullptr, 0);
        return r.opened;
    });
    ::setenv("BROWSER", browser_.c_str(), 1);
    EXPECT_TRUE(application.openURL("https://example.org/rate"));
    ::setenv("BROWSER", "no-such-browser-here", 1);
    EXPECT_FALSE(application.openURL("https://example.org/rate"));
    EXPECT_EQ(said.size(), 2u);
    application.setURLOpener(nullptr);
}

TEST_F(UrlOpenerTest, MailGoesToTheMailProgramThenToTheBrowserAndFailsWhenNoneStarts)
{
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    const auto bin = home() / "bin";
    std::filesystem::create_directories(bin);
    ::setenv("PATH", bin.c_str(), 1);
    ::unsetenv("BROWSER");
    auto handOff = [](const std::string& url) {
        auto r = console::UrlOpener::openMail(url);
        if (r.pid > 0)
            ::waitpid(r.pid, nullptr, 0);
        return r;
    };
    const std::string url = "mailto:ann@example.org?subject=a%20b&body=x%0D%0Ay";

    // Neither xdg-email nor xdg-open: the reason first, naming both, then
    // what to do; the mail itself (all of it, escaped) stays out.
    auto r = handOff(url);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.message, "mail not sent: xdg-email, xdg-open not found; install xdg-utils or set BROWSER to a program that takes mailto: links");

    ::setenv("BROWSER", browser_.c_str(), 1);
    std::filesystem::remove(record_);
    r = handOff(url);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.message, "handed the mail to " + browser_.string());
    EXPECT_EQ(readFile(record_), url + "\n");

    std::filesystem::copy_file(browser_, bin / "xdg-email");
    std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
    ::setenv("BROWSER", "no-such-browser-here", 1);
    std::filesystem::remove(record_);
    EXPECT_TRUE(handOff(url).opened);
    EXPECT_EQ(readFile(record_), url + "\n");

    EXPECT_FALSE(handOff("https://example.org/").opened);
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(UrlOpenerTest, AMailLinkReachesTheMailProgramWithOnlyRecipientsSubjectAndBody)
{
    // The desktop's programs, first on the path, write down what they got.
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    const auto bin = home() / "bin";
    std::filesystem::create_directories(bin);
    for (const char* program : { "xdg-open", "xdg-email" }) {
        std::filesystem::copy_file(browser_, bin / program);
        std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
    }
    ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    ::unsetenv("BROWSER");
    openURLsAsTheProgramDoes();
    struct Case {
        const char* link;
        const char* handed;
    };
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
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(UrlOpenerTest, TheBrowserCommandAndKeyHandTheWebPageToTheBrowser)
{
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
        const auto t = options.terminal(c.tty, c.tty, c.term, c.noColor);
        EXPECT_EQ(t.lineMode, c.lineMode) << (c.term ? c.term : "unset");
        EXPECT_EQ(t.colours, c.colours) << (c.noColor ? c.noColor : "unset");
        EXPECT_EQ(!t.note.empty(), c.note) << (c.term ? c.term : "unset");
    }
}

TEST(LaunchScreenTest, TheWaitNamesTheEditionAndThatItIsStartingMidScreen)
{
    const auto lines = console::CursesConsole::launchLines("Slatewise", 80, 24);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[11].plain(), std::string(35, ' ') + "Slatewise");
    EXPECT_EQ(lines[12].plain(), std::string(35, ' ') + "starting\u2026");
    // A name wider than the terminal is cut, not wrapped.
    EXPECT_EQ(console::CursesConsole::launchLines("Slatewise", 5, 2)[0].plain(), "Slat~");
}

TEST(HelpScreenTest, ListsTheRunsNoteEveryKeyAndEveryCommand)
{
    std::string text;
    for (const auto& line : console::KeyHandler::helpLines("Sample forum at http://127.0.0.1:5000/forum", "/tmp/x.log"))
        text += line.plain() + "\n";
    EXPECT_NE(text.find("Sample forum at http://127.0.0.1:5000/forum"), std::string::npos);
    EXPECT_NE(text.find("/tmp/x.log"), std::string::npos);
    for (const auto& row : console::KeyTable::rows())
        EXPECT_NE(text.find(row.does), std::string::npos) << row.names;
    // The whole list of commands, not its first line.
    std::istringstream commands(console::CommandInterpreter::help());
    std::string line;
    int count = 0;
    while (std::getline(commands, line)) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
        ++count;
    }
    EXPECT_GT(count, 15);
}

TEST(HelpScreenTest, TheReadmesKeysSectionIsTheKeyTable)
{
    std::ifstream file(CQ_README_PATH);
    std::stringstream readme;
    readme << file.rdbuf();
    EXPECT_NE(readme.str().find(console::KeyTable::markdown()), std::string::npos)
        << "the README's keys section should hold the key table:\n" << console::KeyTable::markdown();
}

class LogFileTest : public cqtest::ScreenTest { };

TEST_F(LogFileTest, EveryLineGoesToTheFileAndProblemsToTheStatusLine)
{
    const auto path = home() / "state" / "client.log";
    std::filesystem::create_directories(path.parent_path());
    std::vector<std::string> problems;
    {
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
