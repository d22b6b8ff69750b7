#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

// Long texts written in the user's own editor: VISUAL, else EDITOR, run
// on a private temporary file that holds the text, on the terminal. The
// program waits for the editor, as a mail reader does; the console says
// how a program is run on its terminal.
class ExternalEditor {
public:
    struct Result {
        // The text as the editor left it (without the line break that ends
        // the file), or nothing when it failed.
        std::optional<std::string> text;
        std::string error;
    };

    // The editor's command (from VISUAL, else EDITOR) split into words, or
    // nothing when neither is set.
    static std::optional<std::vector<std::string>> command();
    // Whether there is an editor to run: set, and its program found (a
    // path, or a name on PATH).
    static bool isAvailable() { return whyUnavailable().empty(); }
    // What a key that asks for the editor says when there is none, or
    // nothing when there is one.
    static std::string whyUnavailable();

    // Runs a program on the terminal and waits for it: its wait status, or
    // minus the errno when it could not start.
    using Runner = std::function<int(const std::vector<std::string>& argv)>;

    // Runs the editor on `text` with `run`; `name` ends the temporary file's
    // name ("body.txt"), so editors pick their mode by it.
    static Result edit(const std::string& text, const Runner& run, const std::string& name = "text.txt");
};

}
