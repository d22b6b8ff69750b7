#include "console/input/ExternalEditor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {

namespace {

std::vector<std::string> words(const std::string& command)
{
    std::vector<std::string> out;
    std::istringstream in(command);
    std::string word;
    while (in >> word)
        out.push_back(word);
    return out;
}

// Hands the terminal's foreground to a process group. A program that asks
// while in the background would be stopped by SIGTTOU, which is held off.
class TerminalOwner {
public:
    explicit TerminalOwner(int tty)
        : tty_(tty)
    {
    }
    void give(pid_t group) const
    {
        if (tty_ < 0)
            return;
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::pthread_sigmask(SIG_BLOCK, &ttou, &old);
        ::tcsetpgrp(tty_, group);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

private:
    int tty_;
};

// The folder for the text: private to the user, gone after the edit.
std::string makeFolder(std::string& error)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/colloquo-edit-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return {};
    }
    return pattern;
}

// Whether `program` runs: a path to it, else a name found on PATH.
bool runnable(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

}

std::string ExternalEditor::whyUnavailable()
{
    auto argv = command();
    if (!argv)
        return "no editor is set up, so the text stays here as typed (set VISUAL or EDITOR, e.g. VISUAL=nano, to write in one)";
    if (!runnable(argv->front()))
        return "the editor " + argv->front() + " (from VISUAL or EDITOR) is not found, so the text stays here as typed";
    return {};
}

std::optional<std::vector<std::string>> ExternalEditor::command()
{
    for (const char* name : { "VISUAL", "EDITOR" }) {
        const char* value = std::getenv(name);
        if (value && *value) {
            auto argv = words(value);
            if (!argv.empty())
                return argv;
        }
    }
    return std::nullopt;
}

ExternalEditor::Result ExternalEditor::edit(const std::string& text, const std::string& name)
{
    Result result;
    result.error = whyUnavailable();
    if (!result.error.empty())
        return result;
    auto argv = command();
    const std::string folder = makeFolder(result.error);
    if (folder.empty())
        return result;
    const std::string path = folder + "/" + (name.find('/') == std::string::npos && !name.empty() ? name : "text.txt");
    {
        // A text file ends its last line, as editors expect; that line break
        // is taken off again below.
        std::ofstream out(path, std::ios::binary);
        out << text << '\n';
        if (!out) {
            result.error = "cannot write the text for the editor";
            std::filesystem::remove_all(folder);
            return result;
        }
    }
    argv->push_back(path);
    std::vector<char*> args;
    for (auto& a : *argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    // The editor gets the terminal to itself, in a process group of its own,
    // so that the Ctrl-C or Ctrl-Z typed in it reaches it and not this program.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (tty >= 0) {
            ::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(tty, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            // The editor works on the terminal even when the program's input is a script.
            if (!::isatty(0) || !::isatty(1)) {
                ::dup2(tty, 0);
                ::dup2(tty, 1);
                ::dup2(tty, 2);
            }
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0) {
        result.error = std::string("cannot start the editor: ") + std::strerror(errno);
    } else {
        ::setpgid(pid, pid);
        TerminalOwner owner(tty);
        owner.give(pid);
        for (;;) {
            if (::waitpid(pid, &status, WUNTRACED) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (!WIFSTOPPED(status))
                break;
            // There is no shell to come back to here: the editor goes on.
            owner.give(pid);
            ::kill(-pid, SIGCONT);
        }
        owner.give(::getpgrp());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
            result.error = "cannot run the editor " + argv->front();
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            result.error = "the editor " + argv->front() + " failed; the text stays as it was";
        } else {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            if (in.bad()) {
                result.error = "cannot read the text back from the editor";
            } else {
                result.text = read.str();
                if (!result.text->empty() && result.text->back() == '\n')
                    result.text->pop_back();
            }
        }
    }
    if (tty >= 0)
        ::close(tty);
    std::filesystem::remove_all(folder);
    return result;
}

}
