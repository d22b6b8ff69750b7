#include "console/input/ExternalEditor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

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
    auto argv = command();
    if (!argv) {
        result.error = "set VISUAL or EDITOR to write in your editor";
        return result;
    }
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
