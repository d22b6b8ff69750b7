#include "console/input/ExternalEditor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// A folder passes the access check too: it can be entered.
bool executableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Whether `program` runs: a path to it, else a name found on PATH.
bool runnable(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return executableFile(program);
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (folder.empty())
            folder = ".";
        if (executableFile(folder + "/" + program))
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

ExternalEditor::Result ExternalEditor::edit(const std::string& text, const Runner& run, const std::string& name)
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
    const int status = run(*argv);
    if (status < 0) {
        result.error = "cannot run the editor " + argv->front() + ": " + std::strerror(-status);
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
    std::filesystem::remove_all(folder);
    return result;
}

}
