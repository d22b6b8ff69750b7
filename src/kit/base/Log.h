#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <string>
#include <string_view>

namespace kit {

enum class LogLevel { Debug, Info, Warning, Error };

// Lines go to standard error, or to the sink the program installs. Debug
// lines only when debug logging is on.
class Log {
public:
    static void setDebug(bool on);
    static bool debugEnabled();
    static void setLevel(LogLevel minimum);
    static void write(LogLevel level, std::string_view message);
    static void debug(std::string_view message) { write(LogLevel::Debug, message); }
    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }

    // A copy of a form (object of fields, or array of [key, value] pairs) with
    // every field whose key contains "password" replaced by "<redacted>".
    static Value redactForm(const Value& form);
    // Tests capture lines instead of printing them; nullptr prints again.
    static void captureTo(std::string* sink);
    // Takes every line (with its prefix and newline) in place of standard
    // error; it must not log itself. Null prints again.
    using Sink = std::function<void(LogLevel level, const std::string& line)>;
    static void setSink(Sink sink);
};

}
