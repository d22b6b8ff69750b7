#pragma once

#include "kit/base/Device.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The command line of both editions.
struct ConsoleOptions {
    kit::Idiom idiom = kit::Idiom::Phone;
    kit::Orientation orientation = kit::Orientation::Portrait;
    // Line mode asked for; it is also used whenever standard input or
    // output is not a terminal.
    bool line = false;
    // Frame width in line mode; 0: $COLUMNS, else 80.
    int width = 0;
    // Where the device says it is; without it the location service is off.
    std::optional<kit::GeoPosition> position;
    // --no-inline-pictures: the pictures in posts are named, not drawn.
    bool noInlinePictures = false;

    // What the command line asks for: to run with these options, or to stop
    // at once with this status after printing the texts.
    struct Parsed {
        std::optional<int> exitStatus;
        std::string out;
        std::string err;
    };
    // `program`: the name for messages; `summary`: one line for --help;
    // `version`: the text --version prints after the name.
    Parsed parse(const std::string& program, const std::string& summary, const std::string& version,
        const std::vector<std::string_view>& arguments);

    static std::string usage(const std::string& program, const std::string& summary);
    // "LAT,LON" or "LAT,LON,METRES" in degrees; nothing when out of range.
    static std::optional<kit::GeoPosition> parsePosition(std::string_view text);

    // How the screens are shown on this terminal.
    struct Terminal {
        bool lineMode = false;
        bool colours = true;
        // Why line mode was chosen though a terminal is there, or "".
        std::string note;
    };
    // From the options, whether input and output are terminals, and the
    // TERM and NO_COLOR variables (null when unset).
    Terminal terminal(bool inputIsTerminal, bool outputIsTerminal, const char* term, const char* noColor) const;
    // Whether the pictures in posts are drawn (where the terminal draws
    // pictures): not with --no-inline-pictures, nor when the variable
    // CQ_INLINE_PICTURES (null when unset) says off, no, 0 or false.
    bool inlinePictures(const char* variable) const;
};

}
