/*
 * Writes log lines with a level prefix, escaping control characters in the message, and sends each
 * finished line to a capture string if one is set, else to an installed sink, else to standard
 * error. Debug lines pass only while the debug switch is on; other levels must reach the minimum
 * level. All of this state lives in file-scope globals. redactForm makes a copy of a form with
 * password fields masked and leaves the logging state alone.
 */
#include "kit/base/Log.h"

#include <cctype>
#include <cstdio>

namespace kit {

namespace {

    // Plain globals: lines may be written while statics are torn down at exit.
    bool debugOn = false;
    // Only Info, Warning and Error are compared against this; Debug lines ignore it.
    LogLevel minimum = LogLevel::Info;
    std::string* capture = nullptr;
    // Never freed: a line may be written after main() returns.
    Log::Sink* sink = nullptr;

    const char* prefix(LogLevel level)
    {
        switch (level) {
        case LogLevel::Debug:
            return "DEBUG: ";
        case LogLevel::Info:
            return "INFO: ";
        case LogLevel::Warning:
            return "WARNING: ";
        case LogLevel::Error:
            return "ERROR: ";
        }
        // Reached only for a value outside the four enumerators, which then gets no prefix.
        return "";
    }

    // Messages carry outside text (URLs, replies); control characters are
    // shown escaped so that a line cannot forge further lines or drive the
    // terminal.
    void appendEscaped(std::string& out, std::string_view message)
    {
        static constexpr char hex[] = "0123456789abcdef";
        for (char ch : message) {
            auto c = static_cast<unsigned char>(ch);
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
                out += "\\x";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
    }

    bool containsPassword(std::string_view key)
    {
        static constexpr std::string_view word = "password";
        if (key.size() < word.size()) {
            return false;
        }
        // A case-insensitive substring search: "userPassword" matches at i = 4.
        for (std::size_t i = 0; i + word.size() <= key.size(); ++i) {
            bool match = true;
            for (std::size_t j = 0; j < word.size(); ++j) {
                if (std::tolower(static_cast<unsigned char>(key[i + j])) != word[j]) {
                    match = false;
                    break;
                }
            }
            if (match) {
                return true;
            }
        }
        return false;
    }

}

void Log::setDebug(bool on)
{
    debugOn = on;
}

bool Log::debugEnabled()
{
    return debugOn;
}

void Log::setLevel(LogLevel level)
{
    minimum = level;
}

void Log::write(LogLevel level, std::string_view message)
{
    // Debug lines follow the debug switch alone; the others the minimum level.
    if (level == LogLevel::Debug ? !debugOn : level < minimum) {
        return;
    }
    // The prefix is added before escaping starts, so only the message text is escaped.
    std::string line = prefix(level);
    appendEscaped(line, message);
    line.push_back('\n');
    // Capture takes priority, so a test sees lines even when a sink is installed.
    if (capture) {
        *capture += line;
    } else if (sink) {
        (*sink)(level, line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

Value Log::redactForm(const Value& form)
{
    static const Value redacted("<redacted>");
    if (form.isObject()) {
        Value copy = form;
        // Only top-level keys are checked; nested objects are not searched.
        for (auto& [key, value] : *copy.mutableDict()) {
            if (containsPassword(key)) {
                value = redacted;
            }
        }
        return copy;
    }
    if (form.isArray()) {
        Value copy = form;
        for (Value& pair : *copy.mutableItems()) {
            if (pair.isArray() && pair.size() >= 2 && containsPassword(pair[0].stringValue())) {
                (*pair.mutableItems())[1] = redacted;
            }
        }
        return copy;
    }
    // A value that is neither an object nor an array comes back unchanged.
    return form;
}

void Log::captureTo(std::string* sink)
{
    capture = sink;
}

void Log::setSink(Sink newSink)
{
    // The heap slot is created once and reused by later calls.
    if (!sink) sink = new Sink;
    *sink = std::move(newSink);
    // Assigning an empty function frees the slot, so write falls back to standard error.
    if (!*sink) {
        delete sink;
        sink = nullptr;
    }
}

}
