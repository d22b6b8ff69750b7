/*
 * Turns the command line and the environment into the console's settings. `parse` walks the
 * arguments once, setting this object's fields as it goes, and stops at the first help, version or
 * error with a status and the text to print; an empty status means run. `parsePosition` checks the
 * `--location` text, `usage` builds the help page, and `terminal` and `inlinePictures` combine the
 * parsed fields with what the caller reports about the terminal and the environment.
 */
#include "console/terminal/ConsoleOptions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace console {

std::optional<kit::GeoPosition> ConsoleOptions::parsePosition(std::string_view text)
{
    // The third value is the accuracy in metres. It stays 10 when only "LAT,LON" is given.
    double values[3] = { 0, 0, 10 };
    int count = 0;
    while (count < 3) {
        const auto comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        // Each part must parse whole. "12.5x" leaves `end` short of the part's end, and ",3" gives
        // an empty first part; both are rejected.
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), values[count]);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        ++count;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        // A comma after the third value means a fourth part, as in "1,2,3,4", which is rejected
        // rather than ignored.
        if (count == 3)
            return std::nullopt;
    }
    // `from_chars` also accepts spellings such as "inf" and "nan", which would pass the range
    // checks below, so they are refused here.
    for (double v : values)
        if (!std::isfinite(v))
            return std::nullopt;
    // A lone number gives count 1 and is refused. Latitude must lie in [-90, 90], longitude in
    // [-180, 180], and the accuracy must not be negative. "45.5,-73.6" gives {45.5, -73.6, 10}.
    if (count < 2 || values[0] < -90 || values[0] > 90 || values[1] < -180 || values[1] > 180 || values[2] < 0)
        return std::nullopt;
    return kit::GeoPosition { values[0], values[1], values[2] };
}

std::string ConsoleOptions::usage(const std::string& program, const std::string& summary)
{
    return "Usage: " + program + " [OPTION]...\n" + summary + "\n"
        "\n"
        "  -d, --device=IDIOM        the device to be: phone (the default) or tablet\n"
        "  -o, --orientation=SIDE    how the device is held: portrait (the default),\n"
        "                            upside-down, landscape-left or landscape-right\n"
        "  -l, --line                line mode: read one command a line from standard\n"
        "                            input and print each screen as plain text after it;\n"
        "                            the mode whenever standard input or output is not\n"
        "                            a terminal (type 'help' for the commands)\n"
        "  -w, --width=COLUMNS       width of the screens in line mode (default: the\n"
        "                            COLUMNS variable, else 80)\n"
        "      --location=LAT,LON[,METRES]\n"
        "                            where the device is (degrees, and the fix's\n"
        "                            accuracy, 10 m by default); without it the\n"
        "                            location service is off\n"
        "      --no-inline-pictures  name the pictures in posts and messages rather\n"
        "                            than draw them (for slow links)\n"
        "  -h, --help                display this help and exit\n"
        "  -V, --version             output version information and exit\n"
        "\n"
        "On a terminal the screens fill the window. Keys: j/k or the arrows move, Space\n"
        "and b page, g and G go to the ends, Enter opens, h goes back, Tab moves between\n"
        "fields, Esc closes what is on top, q leaves a screen (and quits from the first),\n"
        "':' takes a line-mode command; ? shows them all.\n"
        "\n"
        "The user's programs: BROWSER (else xdg-open) opens web and mail addresses,\n"
        "VISUAL (else EDITOR) writes long texts, NO_COLOR turns colour off. The log goes\n"
        "to $XDG_STATE_HOME (else ~/.local/state)/<edition>/<program>.log.\n"
        "\n"
        "Environment (each replaces a built-in setting):\n"
        "  CQ_CENTRAL_URL         base address of the central service\n"
        "  CQ_BRANDED_FORUM_URL   base URL of the branded forum (without\n"
        "                         /colloquo/request.php)\n"
        "  CQ_BRANDED_FORUM_ID    the branded forum's id at the central directory\n"
        "  CQ_BRANDED_APP_ID      the edition's store id\n"
        "  CQ_FACEBOOK_APP_ID     the multi-forum edition's social-network application id\n"
        "  CQ_AFFILIATE_HOST      host of the affiliate-link click service\n"
        "  CQ_STATIC_MAP_URL      base address of the static map image service\n"
        "  CQ_INLINE_PICTURES     off: as --no-inline-pictures\n";
}

ConsoleOptions::Parsed ConsoleOptions::parse(const std::string& program, const std::string& summary,
    const std::string& version, const std::vector<std::string_view>& arguments)
{
    // Every usage error exits with status 1 and writes only to `err`.
    auto usageError = [&](const std::string& problem) {
        return Parsed { 1, {}, program + ": " + problem + "\nTry '" + program + " --help' for more information.\n" };
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // "--" ends the options, but any argument after it is still an error, because the program
        // takes no operands.
        if (argument == "--") {
            if (i + 1 < arguments.size())
                return usageError("extra operand '" + std::string(arguments[i + 1]) + "'");
            break;
        }
        // Any word not starting with '-', and a lone "-", is an operand, which is an error.
        if (argument.empty() || argument.front() != '-' || argument == "-")
            return usageError("extra operand '" + std::string(argument) + "'");

        // "--name=value", "--name value", "-x value" or "-xvalue".
        std::string name;
        std::optional<std::string> value;
        if (argument.starts_with("--")) {
            const auto eq = argument.find('=');
            // With "--width=90", `eq` is 7, so the name is `substr(2, 5)`, "width", and the value
            // is "90". Without '=', the name is everything after the dashes.
            name = std::string(argument.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2));
            if (eq != std::string_view::npos)
                value = std::string(argument.substr(eq + 1));
        } else {
            // A short option is a single letter, and whatever follows it is its value. "-w90"
            // gives "w" and "90"; there is no bundling of flags.
            name = std::string(argument.substr(1, 1));
            if (argument.size() > 2)
                value = std::string(argument.substr(2));
        }
        // Uses the attached value if there is one, or else consumes the next argument by advancing
        // `i`, whatever that argument looks like. "--device --line" therefore takes "--line" as
        // the device.
        auto takesValue = [&]() -> std::optional<std::string> {
            if (value)
                return value;
            if (i + 1 < arguments.size())
                return std::string(arguments[++i]);
            return std::nullopt;
        };
        // Repeats the option the way the user spelled it, so error messages say "-d" or "--device"
        // to match.
        auto optionName = [&] { return argument.starts_with("--") ? "--" + name : "-" + name; };

        if (name == "h" || name == "help") {
            // Help and version end parsing at once with status 0, before later arguments are
            // looked at.
            return Parsed { 0, usage(program, summary), {} };
        } else if (name == "V" || name == "version") {
            return Parsed { 0, program + " " + version + "\n", {} };
        } else if (name == "l" || name == "line") {
            // A flag cannot take a value. For "-lx", the extra letter is reported as an unknown
            // option, in the short form's style.
            if (value && argument.starts_with("--"))
                return usageError("option '--line' doesn't allow an argument");
            if (value)
                return usageError("invalid option -- '" + value->substr(0, 1) + "'");
            line = true;
        } else if (name == "no-inline-pictures" && argument.starts_with("--")) {
            if (value)
                return usageError("option '--no-inline-pictures' doesn't allow an argument");
            noInlinePictures = true;
        } else if (name == "d" || name == "device") {
            auto v = takesValue();
            if (!v)
                return usageError("option '" + optionName() + "' requires an argument");
            if (*v == "phone")
                idiom = kit::Idiom::Phone;
            else if (*v == "tablet")
                idiom = kit::Idiom::Tablet;
            else
                return usageError("invalid device '" + *v + "' (phone or tablet)");
        } else if (name == "o" || name == "orientation") {
            auto v = takesValue();
            if (!v)
                return usageError("option '" + optionName() + "' requires an argument");
            if (*v == "portrait")
                orientation = kit::Orientation::Portrait;
            else if (*v == "upside-down")
                orientation = kit::Orientation::PortraitUpsideDown;
            else if (*v == "landscape-left" || *v == "landscape")
                orientation = kit::Orientation::LandscapeLeft;
            else if (*v == "landscape-right")
                orientation = kit::Orientation::LandscapeRight;
            else
                return usageError("invalid orientation '" + *v + "'");
        } else if (name == "w" || name == "width") {
            auto v = takesValue();
            if (!v)
                return usageError("option '" + optionName() + "' requires an argument");
            int n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // The width must be a whole decimal number from 20 to 1000, with nothing after the
            // digits.
            if (ec != std::errc() || end != v->data() + v->size() || n < 20 || n > 1000)
                return usageError("invalid width '" + *v + "' (20 to 1000 columns)");
            width = n;
        } else if (name == "location" && argument.starts_with("--")) {
            auto v = takesValue();
            if (!v)
                return usageError("option '--location' requires an argument");
            auto parsedPosition = parsePosition(*v);
            if (!parsedPosition)
                return usageError("invalid location '" + *v + "' (LAT,LON or LAT,LON,METRES)");
            position = parsedPosition;
        } else if (argument.starts_with("--")) {
            return usageError("unrecognized option '--" + name + "'");
        } else {
            return usageError("invalid option -- '" + name + "'");
        }
    }
    // An empty status tells the caller to run with the fields this call has set.
    return {};
}

ConsoleOptions::Terminal ConsoleOptions::terminal(bool inputIsTerminal, bool outputIsTerminal, const char* term, const char* noColor) const
{
    Terminal out;
    // https://no-color.org: set and not empty.
    out.colours = !(noColor && *noColor);
    // Either stream being redirected forces line mode, whatever the flag says.
    out.lineMode = line || !inputIsTerminal || !outputIsTerminal;
    // Only checked when full screen is otherwise possible. A missing, empty or "dumb" TERM falls
    // back to line mode, and `note` explains why, so `note` is filled only in this case.
    if (!out.lineMode && (!term || !*term || std::string_view(term) == "dumb")) {
        out.lineMode = true;
        out.note = std::string("this terminal (TERM=") + (term && *term ? term : "unset")
            + ") cannot show the full screen; line mode (type help for the commands)";
    }
    return out;
}

bool ConsoleOptions::inlinePictures(const char* variable) const
{
    // The flag wins over the variable.
    if (noInlinePictures)
        return false;
    if (!variable)
        return true;
    // The comparison ignores case, so "OFF" and "False" turn pictures off. Any other value leaves
    // them on.
    std::string value(variable);
    for (auto& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value != "off" && value != "no" && value != "0" && value != "false";
}

}
