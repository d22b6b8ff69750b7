#include "console/input/ExternalEditor.h"

#include "kit/base/Log.h"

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

// The folder for the text: private to the user, gone after the edit
// unless the editor left something there to recover.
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

// Whether the folder holds anything beside the text's file.
bool holdsMoreThan(const std::string& folder, const std::string& path)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path() != path)
            return true;
    return false;
}

// The text the editor left, its line ends made the composer's own ("\n")
// and without the line break that ends the file; nothing, with why in
// `why`, when the file is gone or does not read.
std::optional<std::string> readBack(const std::string& path, std::string& why)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        why = "no file behind";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        why = "something other than a file in its place";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::string("a file that does not open (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::ostringstream read;
    read << in.rdbuf();
    if (in.bad()) {
        why = "a file that does not read";
        return std::nullopt;
    }
    const std::string raw = read.str();
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
            text += raw[i];
            continue;
        }
        // CRLF and a lone CR alike end a line.
        text += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n')
            ++i;
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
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
    const std::string editor = argv->front();
    bool keepFolder = false;
    if (status < 0) {
        result.error = "cannot run the editor " + editor + ": " + std::strerror(-status);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // An editor that did not finish (a hang-up, a crash, :cq) may have
        // left its recovery file beside the text: that folder stays.
        keepFolder = !WIFEXITED(status) || holdsMoreThan(folder, path);
        result.error = "the editor " + editor + (WIFEXITED(status) ? " failed" : " was ended") + "; the text stays as it was";
        if (keepFolder)
            result.error += " (what the editor left is kept in " + folder + ")";
    } else {
        result.text = readBack(path, result.error);
        if (!result.text)
            result.error = "the editor " + editor + " left " + result.error + "; the text stays as it was";
    }
    if (!result.error.empty())
        kit::Log::info("Editor: " + result.error);
    if (!keepFolder)
        std::filesystem::remove_all(folder);
    return result;
}

}
