#include "console/terminal/UrlOpener.h"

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

// Starts the program; answers its pid, or -1 with errno in `error`.
pid_t launch(const std::vector<std::string>& argv, int& error)
{
    // The child reports a failed exec through a pipe that a good exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        ::setsid();
        // The program's own blocked signals are not the browser's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(args[0], args.data());
        const int code = errno;
        [[maybe_unused]] auto written = ::write(report[1], &code, sizeof code);
        ::_exit(127);
    }
    ::close(report[1]);
    int code = 0;
    ssize_t n;
    do
        n = ::read(report[0], &code, sizeof code);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof code)) {
        ::waitpid(pid, nullptr, 0);
        error = code;
        return -1;
    }
    return pid;
}

// A mail program sees only recipients, subject and body; web addresses go
// as they are.
std::string handedOn(const std::string& url)
{
    const auto mail = kit::MailtoURL::parse(url);
    return mail ? mail->string() : url;
}

}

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

UrlOpener::Result UrlOpener::open(const std::string& url)
{
    reap();
    Result result;
    if (!openable(url)) {
        result.message = "only web and mail addresses open outside: " + url;
        return result;
    }
    const std::string passed = handedOn(url);
    return start(passed, commandsFor(passed, std::getenv("BROWSER")), passed.starts_with("mailto:") ? "mail" : "the page");
}

UrlOpener::Result UrlOpener::openMail(const std::string& url)
{
    reap();
    const auto mail = kit::MailtoURL::parse(url);
    if (!mail) {
        Result result;
        result.message = "not a mail address: " + url;
        return result;
    }
    const std::string passed = mail->string();
    auto commands = commandsFor(passed, std::getenv("BROWSER"));
    commands.insert(commands.begin(), { "xdg-email", passed });
    return start(passed, commands, "mail");
}

UrlOpener::Result UrlOpener::start(const std::string& url, const std::vector<std::vector<std::string>>& commands, const std::string& what)
{
    Result result;
    std::string notFound;
    std::string failed;
    bool desktopToolMissing = false;
    for (const auto& argv : commands) {
        int error = 0;
        const pid_t pid = launch(argv, error);
        if (pid > 0) {
            children().push_back(pid);
            result.opened = true;
            result.pid = pid;
            result.message = what == "mail" ? "handed the mail to " + argv.front() : "opened " + url + " with " + argv.front();
            return result;
        }
        if (error == ENOENT)
            notFound += (notFound.empty() ? "" : ", ") + argv.front();
        else
            failed += (failed.empty() ? "" : ", ") + argv.front() + ": " + std::strerror(error);
        desktopToolMissing = desktopToolMissing || ((argv.front() == "xdg-open" || argv.front() == "xdg-email") && error == ENOENT);
    }
    // The reason first, and what the user can do about it: a status line
    // cuts what comes last. A mail stays in its composer, so its address
    // (all of the mail, escaped) is left out.
    std::string why = notFound.empty() ? failed : notFound + " not found" + (failed.empty() ? "" : ", " + failed);
    if (why.empty())
        why = "no program to try";
    const char* browser = std::getenv("BROWSER");
    const bool browserSet = browser && *browser;
    std::string advice = desktopToolMissing ? "install xdg-utils or " : "";
    advice += browserSet ? "check BROWSER" : what == "mail" ? "set BROWSER to a program that takes mailto: links" : "set BROWSER";
    result.message = (what == "mail" ? "mail not sent: " : "not opened: ") + why + "; " + advice
        + (what == "mail" ? std::string() : " (" + url + ")");
    return result;
}

void UrlOpener::reap()
{
    std::erase_if(children(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}
