/*
 * Looks up translations of English strings and formats text with a subset of printf conversions.
 * The table is loaded lazily on the first lookup from the main bundle's Localizable.strings
 * resource, read as a JSON object of English keys. It stays cached until resetLocalization clears
 * it, which this file registers with SharedInstances at the Base tier. format walks the format
 * string once, copying literal text and expanding %@, %s, %d, %i, %u and %f with flags, width,
 * precision and positional "n$" indexes, and never reads past the arguments.
 */
#include "kit/base/Localization.h"

#include "kit/base/Bundle.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

namespace kit {

namespace {

    // nullopt means not yet loaded. An empty dictionary means the table was loaded but absent or
    // unreadable, and it is not reloaded until a reset.
    std::optional<Dictionary> table;

    Dictionary loadTable()
    {
        // A missing resource gives an empty table without a warning.
        auto path = Bundle::main().pathForResource("Localizable", "strings");
        if (!path) {
            return {};
        }
        std::ifstream in(*path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        JsonError error;
        auto parsed = Json::parse(buffer.str(), &error);
        // A file that parses to anything but an object logs the parse message, which is empty for
        // a valid non-object, and gives an empty table.
        if (!parsed || !parsed->isObject()) {
            Log::warning("Unreadable strings table " + path->string() + ": " + error.message);
            return {};
        }
        return parsed->dict();
    }

    // ---- format ----

    struct Spec {
        bool leftAlign = false;
        bool zeroPad = false;
        bool plus = false;
        bool space = false;
        int width = 0;
        // -1 means no precision was given; format caps width at 1000 and precision at 100.
        int precision = -1;
        int longs = 0; // number of 'l' (or 'q') length modifiers
        char conversion = 0;
    };

    // An unsigned value above the int64 maximum wraps to a negative number here.
    std::int64_t asInt(const FormatArg& a)
    {
        if (auto* i = std::get_if<std::int64_t>(&a)) {
            return *i;
        }
        if (auto* u = std::get_if<std::uint64_t>(&a)) {
            return static_cast<std::int64_t>(*u);
        }
        if (auto* d = std::get_if<double>(&a)) {
            return Value(*d).int64Value();
        }
        // A string argument contributes its leading number, never its text as a format.
        return Value(std::get<std::string>(a)).int64Value();
    }

    std::uint64_t asUnsigned(const FormatArg& a)
    {
        if (auto* u = std::get_if<std::uint64_t>(&a)) {
            return *u;
        }
        // A negative integer wraps, so -1 becomes 18446744073709551615.
        return static_cast<std::uint64_t>(asInt(a));
    }

    double asDouble(const FormatArg& a)
    {
        if (auto* d = std::get_if<double>(&a)) {
            return *d;
        }
        if (auto* i = std::get_if<std::int64_t>(&a)) {
            return static_cast<double>(*i);
        }
        if (auto* u = std::get_if<std::uint64_t>(&a)) {
            return static_cast<double>(*u);
        }
        return Value(std::get<std::string>(a)).doubleValue();
    }

    // Text for %@ and %s: integers in decimal, doubles through Value's string conversion.
    std::string describe(const FormatArg& a)
    {
        if (auto* s = std::get_if<std::string>(&a)) {
            return *s;
        }
        if (auto* i = std::get_if<std::int64_t>(&a)) {
            return std::to_string(*i);
        }
        if (auto* u = std::get_if<std::uint64_t>(&a)) {
            return std::to_string(*u);
        }
        return Value(std::get<double>(a)).stringValue();
    }

    // Fixed notation with to_chars: the decimal point is '.', whatever the
    // process locale says.
    std::string fixed(double d, int precision)
    {
        if (std::isnan(d)) {
            return "nan";
        }
        if (std::isinf(d)) {
            return d < 0 ? "-inf" : "inf";
        }
        // The cap matches format's own precision cap; if to_chars fails, the result is an empty
        // string.
        precision = std::min(precision, 100);
        std::string buf(400, '\0');
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed, precision);
        if (r.ec != std::errc {}) {
            return "";
        }
        buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
        return buf;
    }

    std::string signedText(std::int64_t v, const Spec& spec)
    {
        // '+' wins when both flags are set. For example, 5 gives "+5" with '+', and " 5" with only
        // the space flag; negative numbers keep their '-'.
        std::string digits = std::to_string(v);
        if (v >= 0 && spec.plus) {
            digits.insert(digits.begin(), '+');
        } else if (v >= 0 && spec.space) {
            digits.insert(digits.begin(), ' ');
        }
        return digits;
    }

    void pad(std::string& out, std::string text, const Spec& spec, bool numeric)
    {
        // Left alignment wins over zero padding, and zeros go after any sign. For example, "-42"
        // at width 6 with zero padding becomes "-00042"; text that is not numeric is padded with
        // spaces only.
        auto width = static_cast<std::size_t>(std::max(spec.width, 0));
        if (text.size() < width) {
            std::size_t fill = width - text.size();
            if (spec.leftAlign) {
                text.append(fill, ' ');
            } else if (spec.zeroPad && numeric) {
                std::size_t signEnd = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
                text.insert(signEnd, fill, '0');
            } else {
                text.insert(0, fill, ' ');
            }
        }
        out += text;
    }

}

std::string localized(std::string_view english)
{
    if (!table) {
        table = loadTable();
    }
    // Only a string entry is used; a missing key or an entry of another type falls back to the
    // English text itself.
    const Value* text = table->find(english);
    if (text && text->isString()) {
        return text->string();
    }
    return std::string(english);
}

void resetLocalization()
{
    table.reset();
}

std::string format(std::string_view fmt, std::initializer_list<FormatArg> args)
{
    std::string out;
    // A rough guess of sixteen bytes per argument, to avoid regrowing for typical output.
    out.reserve(fmt.size() + 16 * args.size());
    const FormatArg* argv = args.begin();
    const std::size_t argc = args.size();
    std::size_t next = 0;

    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            // Copies the whole literal run up to the next '%' in one append.
            std::size_t pct = fmt.find('%', i);
            if (pct == std::string_view::npos) {
                pct = fmt.size();
            }
            out.append(fmt.substr(i, pct - i));
            i = pct;
            continue;
        }
        const std::size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        Spec spec;
        // Positional form "%2$@", as translations reorder arguments.
        std::optional<std::size_t> position;
        {
            // Example: "%2$@ %1$@" with ("a", "b") gives "b a". A positional index does not
            // advance `next`. Digits with no '$' after them are scanned again below as flags and
            // width, as in "%05d"; the digit scan stops once n reaches 1000.
            std::size_t j = i;
            std::size_t n = 0;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && n < 1000) {
                n = n * 10 + static_cast<std::size_t>(fmt[j] - '0');
                ++j;
            }
            // n must be above zero, so "%0$d" is not read as positional.
            if (j > i && j < fmt.size() && fmt[j] == '$' && n > 0) {
                position = n - 1;
                i = j + 1;
            }
        }
        for (; i < fmt.size(); ++i) {
            char f = fmt[i];
            if (f == '-') {
                spec.leftAlign = true;
            } else if (f == '0') {
                spec.zeroPad = true;
            } else if (f == '+') {
                spec.plus = true;
            } else if (f == ' ') {
                spec.space = true;
            } else {
                break;
            }
        }
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
            // Width is capped at 1000 and precision at 100, so a long run of digits cannot
            // overflow the int.
            spec.width = std::min(spec.width * 10 + (fmt[i] - '0'), 1000);
            ++i;
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            spec.precision = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                spec.precision = std::min(spec.precision * 10 + (fmt[i] - '0'), 100);
                ++i;
            }
        }
        // 'h' and 'z' are accepted and ignored; 'l' and 'q' are counted, and only %u looks at the
        // count.
        while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'q' || fmt[i] == 'h' || fmt[i] == 'z')) {
            if (fmt[i] == 'l' || fmt[i] == 'q') {
                ++spec.longs;
            }
            ++i;
        }
        if (i >= fmt.size()) {
            // A dangling specifier at the end stays as written.
            out.append(fmt.substr(start));
            break;
        }
        spec.conversion = fmt[i++];
        switch (spec.conversion) {
        case '@':
        case 's':
        case 'd':
        case 'i':
        case 'u':
        case 'f':
            break;
        default:
            // Not one of ours: keep the text as it stands, consume nothing.
            out.append(fmt.substr(start, i - start));
            continue;
        }
        // The sequential counter advances even when the argument is missing, so later specifiers
        // keep their place.
        std::size_t index = position ? *position : next++;
        if (index >= argc) {
            // A surplus specifier stays empty; nothing is read past the arguments.
            continue;
        }
        const FormatArg& a = argv[index];
        switch (spec.conversion) {
        case '@':
        case 's': {
            std::string text = describe(a);
            // Precision cuts the text to that many bytes; for example, "%.3@" with "abcdef" gives
            // "abc".
            if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size()) {
                text.resize(static_cast<std::size_t>(spec.precision));
            }
            pad(out, std::move(text), spec, false);
            break;
        }
        case 'd':
        case 'i': {
            // Arguments carry their own width, so the number is never cut to
            // 32 bits whatever the length modifier says.
            pad(out, signedText(asInt(a), spec), spec, true);
            break;
        }
        case 'u': {
            std::uint64_t v = asUnsigned(a);
            // Without 'l', a negative int in the 32-bit range shows its 32-bit unsigned form, so
            // -1 gives 4294967295; with "%lu", it gives 18446744073709551615.
            if (spec.longs == 0 && std::holds_alternative<std::int64_t>(a) && std::get<std::int64_t>(a) < 0
                && std::get<std::int64_t>(a) >= INT32_MIN) {
                // A negative int shown as unsigned, as C shows it.
                v = static_cast<std::uint32_t>(std::get<std::int64_t>(a));
            }
            pad(out, std::to_string(v), spec, true);
            break;
        }
        case 'f': {
            double d = asDouble(a);
            // Six digits by default. The space flag is not used here, and '+' is added unless the
            // text already starts with '-'. Since numeric is false for nan and inf, they are
            // padded with spaces, not zeros.
            std::string text = fixed(d, spec.precision >= 0 ? spec.precision : 6);
            if (!text.empty() && text[0] != '-' && spec.plus) {
                text.insert(text.begin(), '+');
            }
            pad(out, std::move(text), spec, std::isfinite(d));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

namespace {
    // Registers the reset at static initialisation; the bool exists only to run that call.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Base, [] { resetLocalization(); });
}

}
