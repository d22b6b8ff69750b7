#include "console/terminal/UrlOpener.h"

#include "console/terminal/ChildWatch.h"
#include "console/terminal/TerminalHandOff.h"

#include "kit/base/MailtoURL.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {

namespace {

std::vector<pid_t>& children()
{
    static std::vector<pid_t> list;
    return list;
}

bool openable(const std::string& url)
{
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "mailto")
        return url.size() > 7;
    return (scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
}

std::vector<std::string> words(const std::string& command)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && (command[i] == ' ' || command[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < command.size() && command[j] != ' ' && command[j] != '\t')
            ++j;
        if (j > i)
            out.push_back(command.substr(i, j - i));
        i = j;
    }
    return out;
}

// Starts the program on its own, in a session of its own, its input from
// /dev/null and its output to `output` (else /dev/null).
ChildWatch::Started launch(const std::vector<std::string>& argv, int output)
{
    return ChildWatch::start(argv, [output] {
        ::setsid();
        int to = output;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0)
            ::dup2(null, 0);
        if (to < 0)
            to = null;
        if (to >= 0) {
            ::dup2(to, 1);
            ::dup2(to, 2);
        }
    });
}

// A mail program sees only recipients, subject and body; web addresses go
// as they are.
std::string handedOn(const std::string& url)
{
    const auto mail = kit::MailtoURL::parse(url);
    return mail ? mail->string() : url;
}

bool isDesktopTool(const std::string& program)
{
    return program == "xdg-open" || program == "xdg-email";
}

// Why a program that ran did not take the address, from its wait status.
std::string failureOf(const std::string& program, int status)
{
    if (WIFSIGNALED(status))
        return program + " ended on signal " + std::to_string(WTERMSIG(status));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The desktop's tools say 3 when no program is set up for the address.
    if (isDesktopTool(program) && code == 3)
        return program + (program == "xdg-email" ? " found no mail program" : " found no program for it") + " (status 3)";
    return program + " failed (status " + std::to_string(code) + ")";
}

}

struct UrlOpener::Attempt {
    std::string url;
    std::string what;
    std::vector<std::vector<std::string>> commands;
    std::size_t browserFrom = std::string::npos;
    std::size_t index = 0;
    // The program that runs now.
    std::string program;
    Report report;
    // Why the commands tried so far took nothing, in order: a program not
    // found (named alone), or what became of it.
    std::vector<std::pair<bool, std::string>> reasons;
    // The desktop's tools that were not found, and whether one of them ran.
    std::vector<std::string> desktopToolsMissing;
    bool desktopToolRan = false;
    bool desktopToolFoundNothing = false;
    std::unique_ptr<ChildWatch> watch;
    kit::Timer deadline;
};

std::vector<std::vector<std::string>> UrlOpener::commandsFor(const std::string& url, const char* browserVariable)
{
    std::vector<std::vector<std::string>> out;
    if (browserVariable && *browserVariable) {
        const std::string list(browserVariable);
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            auto argv = words(list.substr(start, end - start));
            if (!argv.empty()) {
                bool placed = false;
                for (auto& word : argv)
                    for (auto at = word.find("%s"); at != std::string::npos; at = word.find("%s", at + url.size())) {
                        word.replace(at, 2, url);
                        placed = true;
                    }
                if (!placed)
                    argv.push_back(url);
                out.push_back(std::move(argv));
            }
            start = end + 1;
        }
        return out;
    }
    out.push_back({ "xdg-open", url });
    return out;
}

UrlOpener::UrlOpener(Options options)
    : options_(options)
{
}

UrlOpener::~UrlOpener() = default;

bool UrlOpener::open(const std::string& url, Report onResult)
{
    reap();
    if (!openable(url)) {
        onResult({ Result::State::Failed, "only web and mail addresses open outside: " + url });
        return false;
    }
    const std::string passed = handedOn(url);
    const char* browser = std::getenv("BROWSER");
    return start(passed, commandsFor(passed, browser), browser && *browser ? 0 : std::string::npos,
        passed.starts_with("mailto:") ? "mail" : "the page", std::move(onResult));
}

bool UrlOpener::openMail(const std::string& url, Report onResult)
{
    reap();
    const auto mail = kit::MailtoURL::parse(url);
    if (!mail) {
        onResult({ Result::State::Failed, "not a mail address: " + url });
        return false;
    }
    const std::string passed = mail->string();
    const char* browser = std::getenv("BROWSER");
    auto commands = commandsFor(passed, browser);
    commands.insert(commands.begin(), { "xdg-email", passed });
    return start(passed, std::move(commands), browser && *browser ? 1 : std::string::npos, "mail", std::move(onResult));
}

bool UrlOpener::start(const std::string& url, std::vector<std::vector<std::string>> commands, std::size_t browserFrom,
    const std::string& what, Report onResult)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->url = url;
    attempt->what = what;
    attempt->commands = std::move(commands);
    attempt->browserFrom = browserFrom;
    attempt->report = std::move(onResult);
    attempts_.push_back(attempt);
    return next(attempt);
}

std::function<void(int)> UrlOpener::whenEnded(const std::shared_ptr<Attempt>& attempt)
{
    // The attempt lives as long as this opener: while it is there, so is this.
    return [this, weak = std::weak_ptr(attempt)](int status) {
        if (auto attempt = weak.lock())
            ended(attempt, status);
    };
}

bool UrlOpener::next(const std::shared_ptr<Attempt>& attempt)
{
    auto& a = *attempt;
    while (a.index < a.commands.size()) {
        const bool browser = a.browserFrom != std::string::npos && a.index >= a.browserFrom;
        const auto& argv = a.commands[a.index++];
        a.program = argv.front();
        int error = ENXIO;
        if (browser && options_.terminal)
            error = options_.terminal->run(argv, whenEnded(attempt));
        if (error == ENXIO) {
            // No terminal to hand over: on its own, given a moment to fail.
            const auto started = launch(argv, options_.output);
            error = started.error;
            if (started.pid > 0) {
                a.watch = std::make_unique<ChildWatch>(started.pid, whenEnded(attempt));
                a.deadline = kit::RunLoop::main().after(kExitWait, [this, weak = std::weak_ptr(attempt)] {
                    auto attempt = weak.lock();
                    if (!attempt || !attempt->watch || !attempt->watch->running())
                        return;
                    // Still running: it has taken the address. Its end is reaped later.
                    children().push_back(attempt->watch->pid());
                    attempt->watch.reset();
                    opened(attempt);
                });
            }
        }
        if (error == 0) {
            a.desktopToolRan = a.desktopToolRan || isDesktopTool(a.program);
            report(attempt, Result::State::Trying,
                a.what == "mail" ? "handing the mail to " + a.program + "\u2026" : "opening " + a.url + " with " + a.program + "\u2026");
            return true;
        }
        if (error == ENOENT)
            a.reasons.emplace_back(true, a.program);
        else
            a.reasons.emplace_back(false, a.program + ": " + (error == EBUSY ? std::string("another program has the terminal") : std::strerror(error)));
        if (isDesktopTool(a.program)) {
            if (error == ENOENT)
                a.desktopToolsMissing.push_back(a.program);
            else
                a.desktopToolRan = true;
        }
    }
    failed(attempt);
    return false;
}

void UrlOpener::ended(const std::shared_ptr<Attempt>& attempt, int status)
{
    auto& a = *attempt;
    a.deadline.cancel();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        opened(attempt);
        return;
    }
    a.reasons.emplace_back(false, failureOf(a.program, status));
    a.desktopToolFoundNothing = a.desktopToolFoundNothing || (isDesktopTool(a.program) && WIFEXITED(status) && WEXITSTATUS(status) == 3);
    next(attempt);
}

void UrlOpener::opened(const std::shared_ptr<Attempt>& attempt)
{
    const auto& a = *attempt;
    report(attempt, Result::State::Opened, a.what == "mail" ? "handed the mail to " + a.program : "opened " + a.url + " with " + a.program);
}

void UrlOpener::failed(const std::shared_ptr<Attempt>& attempt)
{
    const auto& a = *attempt;
    // The reason first, and what the user can do about it: a status line
    // cuts what comes last. A mail stays in its composer, so its address
    // (all of the mail, escaped) is left out.
    std::string why;
    for (std::size_t i = 0; i < a.reasons.size(); ++i) {
        const auto& [notFound, text] = a.reasons[i];
        why += (why.empty() ? "" : ", ") + text;
        // Programs not found one after the other are named together.
        if (notFound && (i + 1 == a.reasons.size() || !a.reasons[i + 1].first))
            why += " not found";
    }
    if (why.empty())
        why = "no program to try";
    const bool mail = a.what == "mail";
    const char* browser = std::getenv("BROWSER");
    const bool browserSet = browser && *browser;
    // Both tools come with xdg-utils: when one of them ran, the package is
    // there and only the missing one is named.
    std::string advice;
    if (!a.desktopToolsMissing.empty() && !a.desktopToolRan)
        advice = "install xdg-utils or ";
    else if (!a.desktopToolsMissing.empty())
        advice = "put " + a.desktopToolsMissing.front() + " on PATH or ";
    if (a.desktopToolFoundNothing)
        advice += mail ? "set up a mail program for mailto: links or " : "choose a default browser or ";
    advice += browserSet ? "check BROWSER" : mail ? "set BROWSER to a program that takes mailto: links" : "set BROWSER";
    report(attempt, Result::State::Failed,
        (mail ? "mail not sent: " : "not opened: ") + why + "; " + advice + (mail ? std::string() : " (" + a.url + ")"));
}

void UrlOpener::report(const std::shared_ptr<Attempt>& attempt, Result::State state, const std::string& message)
{
    if (state != Result::State::Trying)
        std::erase(attempts_, attempt);
    if (attempt->report)
        attempt->report({ state, message });
}

void UrlOpener::reap()
{
    std::erase_if(children(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}
