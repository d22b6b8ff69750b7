// The terminal has one writer at a time. The branded edition runs full
// screen on a pseudo-terminal against the sample forum: what the picture
// decoder or a program started in the background says goes to the log and
// never onto the screen; a mail program that fails leaves the mail in its
// composer; a terminal browser gets the terminal and gives it back.

#include "PngWriter.h"
#include "SampleForum.h"
#include "TerminalProgram.h"

#include "kit/image/Image.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

#ifdef CQ_SLATEWISE_PATH

using cqtest::readFile;
using cqtest::TerminalProgram;

// Bounds that only a hang reaches.
constexpr double kPatience = 60;

// A JPEG cut off half way, as a download that broke off leaves it.
std::string truncatedJpeg()
{
    constexpr int width = 240, height = 180;
    std::vector<std::uint8_t> rgba(width * height * 4, 255);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i % 4 != 3)
            rgba[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    const std::string png = sample::PngWriter::encode(width, height, rgba);
    const auto image = kit::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    const auto jpeg = image ? image->jpegData(0.9) : std::nullopt;
    return jpeg ? std::string(jpeg->begin(), jpeg->begin() + static_cast<std::ptrdiff_t>(jpeg->size() / 2)) : std::string();
}

void writeProgram(const std::filesystem::path& path, const std::string& script)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string pathWith(const std::filesystem::path& bin)
{
    const char* path = std::getenv("PATH");
    return "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin");
}

// A fault with what the program wrote last and what it logged, for a run
// that cannot be watched.
std::string seen(const std::string& fault, const TerminalProgram& program, const std::filesystem::path& log)
{
    const auto& out = program.output();
    const auto logged = readFile(log);
    return fault + "\n--- the terminal's last bytes:\n" + out.substr(out.size() - std::min<std::size_t>(out.size(), 1500))
        + "\n--- the log's end:\n" + logged.substr(logged.size() - std::min<std::size_t>(logged.size(), 3000));
}

std::string ended(TerminalProgram& program)
{
    program.signal(SIGTERM);
    const auto status = program.waitForExit(kPatience);
    if (!status)
        return "SIGTERM did not end it";
    return *status == 0 ? "" : "ended with " + std::to_string(*status);
}

// A post with a broken picture, shared by mail to a desktop that has no
// mail program: xdg-email complains (as a decoder would) and exits 3. The
// mail is then finished in the user's editor, which must get the terminal.
// Answers what went wrong, empty when nothing.
std::string brokenPictureAndFailingMail(const sample::SampleForum& forum, const std::filesystem::path& home)
{
    const auto bin = home / "bin";
    TerminalProgram program(CQ_SLATEWISE_PATH,
        TerminalProgram::environment(home, forum.forumURL(), forum.centralURL(), { pathWith(bin), "VISUAL=" + (bin / "edit").string() }));
    if (!program.started())
        return "no pseudo-terminal";
    const auto logPath = home / "state" / "Slatewise" / "slatewise.log";
    const auto logged = [&](const std::string& text) {
        return program.runUntil([&] { return readFile(logPath).find(text) != std::string::npos; }, kPatience);
    };
    if (!program.waitFor("Help & Support", kPatience))
        return "the forum list never showed";
    // Photography, Photo of the Week, the thread with the broken picture.
    for (const char* next : { "Photo of the Week", "harbour at dusk", "View Poll" }) {
        program.press("2");
        if (!program.waitFor(next, kPatience))
            return std::string("no ") + next;
    }
    if (!logged("VipsJpeg: Premature end of JPEG file\n"))
        return "the decoder's warning is not in the log";
    // Olaf's post: its bar, Share, E-Mail, a recipient, Send; each key
    // once the screen has taken the one before.
    const struct {
        const char* keys;
        const char* shows;
    } steps[] = {
        { "4", "[Share]" },
        { ":", "Enter runs it" },
        { "press Share\r", "E-Mail" },
        { "1", "Shared post from" },
        { "\t", "typing into To: Esc leaves" },
        { "ann@example.org", "ann@example.org" },
        { "\x1b", "Enter/Space back to To " },
        { "s", "Send it?" },
        { "y", "mail not sent" },
    };
    for (const auto& step : steps) {
        const std::size_t from = program.output().size();
        program.press(step.keys);
        if (!program.waitFor(step.shows, kPatience, from))
            return std::string("no \"") + step.shows + "\" after typing " + step.keys;
    }
    if (!program.waitFor("found no mail program", kPatience))
        return "the failure was not shown";
    if (!logged("Mail: kept in its composer") || !logged("said by xdg-email"))
        return "the mail was not kept, or xdg-email's words are not in the log";
    // The body taken in the editor, which writes only when the terminal is its own.
    const std::size_t from = program.output().size();
    program.type(":field 3\r");
    if (!program.waitFor("written at the terminal", kPatience, from))
        return seen("the editor did not get the terminal, or its text was lost", program, logPath);
    for (const char* said : { "Premature end of JPEG file", "VIPS", "no method available" })
        if (program.output().find(said) != std::string::npos)
            return std::string("\"") + said + "\" reached the screen";
    return ended(program);
}

// BROWSER names a terminal browser: it must get the terminal, read what is
// typed there, and leave the screen as it was when it ends.
std::string terminalBrowser(const sample::SampleForum& forum, const std::filesystem::path& home)
{
    const auto browser = home / "bin" / "browse";
    TerminalProgram program(CQ_SLATEWISE_PATH,
        TerminalProgram::environment(home, forum.forumURL(), forum.centralURL(), { "BROWSER=" + browser.string() }));
    if (!program.started())
        return "no pseudo-terminal";
    if (!program.waitFor("Help & Support", kPatience))
        return "the forum list never showed";
    // A page without pictures: the program is ended while it shows it.
    const std::string page = forum.forumURL() + "/showthread.php?t=3";
    std::size_t from = program.output().size();
    program.type("u");
    if (!program.waitFor("Enter runs it", kPatience, from))
        return "no prompt for the address";
    program.type(page + "\r");
    if (!program.waitFor("night stand", kPatience))
        return "the page never showed";
    program.press("w");
    if (!program.waitFor("TERMINAL BROWSER " + page, kPatience))
        return seen("the browser never wrote on the terminal", program, home / "state" / "Slatewise" / "slatewise.log");
    // Typed into the browser, not the program: q would leave the page.
    program.type("q\r");
    if (!program.waitFor("BROWSER READ q", kPatience))
        return "the browser could not read the terminal";
    if (!program.waitFor("opened " + forum.forumURL().substr(0, 20), kPatience))
        return "the status does not say what happened";
    const auto read = program.output().find("BROWSER READ q");
    if (program.output().find("\x1b[?1049h", read) == std::string::npos)
        return "the screen did not come back";
    program.press("?");
    if (!program.waitFor("Keys and commands", kPatience))
        return "keys are not read after the browser";
    return ended(program);
}

TEST(TerminalOneWriterTest, TheScreenIsTheTerminalsOnlyWriterAndHandsItOverWhole)
{
    const std::string jpeg = truncatedJpeg();
    ASSERT_FALSE(jpeg.empty());
    sample::SampleForum forum;
    forum.serveForumFile("/broken.jpg", [&jpeg](sample::SampleCall&, httplib::Response& response) { response.set_content(jpeg, "image/jpeg"); });
    forum.start(0);
    forum.withDatabase([&](sample::SampleDatabase& database) {
        database.connection().exec("UPDATE posts SET html = 'Broken: <img src=\"" + forum.forumURL()
            + "/broken.jpg\" width=\"160\" height=\"120\"/><br/>' || html WHERE id = 13");
    });
    const auto root = std::filesystem::temp_directory_path() / ("cq-one-writer-" + std::to_string(::getpid()));
    // Both programs are written before either run starts: a file still open
    // for writing while the other run forks cannot be run ("Text file busy").
    writeProgram(root / "mail" / "bin" / "xdg-email",
        "echo '(process:1): VIPS-WARNING **: VipsJpeg: Premature end of JPEG file, said by xdg-email' >&2\n"
        "echo \"xdg-email: no method available for opening '$1'\" >&2\n"
        "exit 3");
    writeProgram(root / "mail" / "bin" / "edit", "[ -t 0 ] && [ -t 1 ] && printf 'written at the terminal' >>\"$1\"");
    writeProgram(root / "browser" / "bin" / "browse",
        "printf 'TERMINAL BROWSER %s\\r\\n' \"$1\" >/dev/tty\n"
        "read line </dev/tty\n"
        "printf 'BROWSER READ %s\\r\\n' \"$line\" >/dev/tty");
    std::string faults[2];
    std::thread mail([&] { faults[0] = brokenPictureAndFailingMail(forum, root / "mail"); });
    std::thread browser([&] { faults[1] = terminalBrowser(forum, root / "browser"); });
    mail.join();
    browser.join();
    EXPECT_EQ(faults[0], "") << "a broken picture and a failing mail program";
    EXPECT_EQ(faults[1], "") << "a terminal browser";
    forum.stop();
    std::filesystem::remove_all(root);
}

#endif

}
