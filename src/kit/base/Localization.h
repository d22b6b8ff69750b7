#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kit {

// The English text is the key; an untranslated key answers itself. The table
// is "Localizable.strings" (JSON object) in the resources.
std::string localized(std::string_view english);
void resetLocalization();

// One argument of a safe format.
using FormatArg = std::variant<std::string, std::int64_t, std::uint64_t, double>;

// Fills "%@", "%d", "%i", "%u", "%ld", "%lu", "%f" (C locale), "%.Nf" and "%%"
// from `args` in order. The format must be the program's own text: arguments
// are inserted as they are and never read as a format. A missing argument
// leaves its specifier empty. Also understood: flags, width and precision
// ("%02d", "%-5@"), "%s" as "%@", and positions ("%2$@") for translations.
// Numbers print at their full width whatever the length modifier says.
std::string format(std::string_view fmt, std::initializer_list<FormatArg> args);

// Helpers that turn common argument types into FormatArg.
inline FormatArg arg(std::string_view s) { return std::string(s); }
inline FormatArg arg(const char* s) { return std::string(s ? s : "(null)"); }
inline FormatArg arg(const std::string& s) { return s; }
inline FormatArg arg(int v) { return static_cast<std::int64_t>(v); }
inline FormatArg arg(long v) { return static_cast<std::int64_t>(v); }
inline FormatArg arg(long long v) { return static_cast<std::int64_t>(v); }
inline FormatArg arg(unsigned v) { return static_cast<std::uint64_t>(v); }
inline FormatArg arg(unsigned long v) { return static_cast<std::uint64_t>(v); }
inline FormatArg arg(unsigned long long v) { return static_cast<std::uint64_t>(v); }
inline FormatArg arg(double v) { return v; }

}
