/*
 * Reads JSON text into Value trees and writes Value trees back out as JSON text. Json::parse
 * builds one Parser per call. Its recursive descent starts at parseValue, which hands off to
 * object, array, string, number and literal readers; all of them move one shared cursor and record
 * only the first failure with its byte offset. Strings are decoded straight into a buffer sized by
 * a fast scan for the closing quote, with plain runs copied sixteen bytes at a time where SSE2 is
 * available. Json::write walks a Value recursively, optionally indenting two spaces per level, and
 * quotes every string through Json::writeString.
 */
#include "kit/base/Json.h"

#include "kit/base/Base64.h"
#include "kit/base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

    // True for a byte a string copies as it stands: not a quote, a backslash,
    // a control character or the start of a multi-byte sequence.
    inline bool isPlainStringByte(unsigned char c)
    {
        // This is the same test the SSE2 block loop makes, so both paths stop at the same byte.
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }

    // Bytes of a string's text need room for this many more past what they
    // fill: plain text is copied sixteen bytes at a time.
    constexpr std::size_t kCopySlack = 16;

    // Copies plain bytes from `p` to `w` up to the first byte that is not
    // plain (or `end`), moving both on. Strings are most of a reply's bytes,
    // so this runs sixteen bytes at a time where it can, copying a whole
    // block before looking at it: `w` has kCopySlack bytes of room beyond
    // the text still to read.
    void copyPlainStringBytes(const char*& p, const char* end, char*& w)
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        // Each full block is stored before it is checked; when a special byte sits at position k,
        // only the first k stored bytes count and later writes overwrite the rest. For example, a
        // block starting `ab"` sets mask bit 2, so ctz is 2 and p and w each move two bytes,
        // stopping at the quote.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), bytes);
            // A signed compare: bytes from 0x80 up read as negative, so one
            // compare finds control characters and multi-byte sequences.
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                _mm_cmplt_epi8(bytes, space));
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                const int plain = __builtin_ctz(static_cast<unsigned>(mask));
                p += plain;
                w += plain;
                return;
            }
            p += 16;
            w += 16;
        }
#endif
        // Covers the tail shorter than sixteen bytes, or the whole text when SSE2 is not
        // available.
        while (p != end && isPlainStringByte(static_cast<unsigned char>(*p))) {
            *w++ = *p++;
        }
    }

    // The closing quote of a string whose text starts at `p` (or `end`): a
    // quote after an even run of backslashes. Only a size hint.
    const char* findStringEnd(const char* p, const char* end)
    {
        // Counts the backslashes right before a quote, stopping at the text start so nothing
        // before the opening quote is read. For example, `a\"` has one backslash (odd) and is
        // escaped, while `a\\"` has two (even) and closes the string.
        auto closes = [p](const char* quote) {
            std::size_t backslashes = 0;
            for (const char* b = quote; b != p && b[-1] == '\\'; --b) {
                ++backslashes;
            }
            return backslashes % 2 == 0;
        };
        const char* from = p;
#if defined(__SSE2__)
        // Most strings are short: no call for them.
        const __m128i quote = _mm_set1_epi8('"');
        while (end - from >= 16) {
            unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), quote)));
            while (mask != 0) {
                const char* at = from + __builtin_ctz(mask);
                if (closes(at)) {
                    return at;
                }
                // Clears the lowest set bit so that the next quote in the same block is tried.
                mask &= mask - 1;
            }
            from += 16;
        }
#endif
        for (;;) {
            const void* q = std::memchr(from, '"', static_cast<std::size_t>(end - from));
            if (!q) {
                // With no closing quote, end is returned; the string reader then sizes for all the
                // remaining text and fails as unterminated.
                return end;
            }
            const char* at = static_cast<const char*>(q);
            if (closes(at)) {
                return at;
            }
            from = at + 1;
        }
    }

    // Holds a cursor over the text plus the state one parse needs: the nesting depth, the first
    // error, the escape offsets of the current string, and the object size hint an array passes to
    // its next element. It keeps a reference to the options, which must outlive it.
    class Parser {
    public:
        Parser(std::string_view text, const JsonReadOptions& options)
            : begin_(text.data())
            , p_(text.data())
            , end_(text.data() + text.size())
            , options_(options)
        {
        }

        // Fails an empty or all-whitespace document, optionally rejects a scalar at the top, and
        // then requires nothing but whitespace after the value; `error` is written only on
        // failure.
        std::optional<Value> run(JsonError* error)
        {
            Value out;
            skipSpace();
            bool ok = false;
            if (p_ == end_) {
                fail("empty document");
            } else if (options_.containersOnlyAtTop && *p_ != '{' && *p_ != '[') {
                fail("expected an object or an array");
            } else if (parseValue(out, JsonStringRole::TopLevel)) {
                skipSpace();
                if (p_ != end_) {
                    fail("unexpected text after the document");
                } else {
                    ok = true;
                }
            }
            if (!ok) {
                if (error) {
                    *error = error_;
                }
                return std::nullopt;
            }
            return out;
        }

    private:
        // Keeps only the first message, so the callers that unwind after an inner failure cannot
        // replace its cause; the offset is where the cursor stood at that first failure. It always
        // returns false so callers can write `return fail(...)`.
        bool fail(const char* message)
        {
            if (error_.message.empty()) {
                error_.message = message;
                error_.offset = static_cast<std::size_t>(p_ - begin_);
            }
            return false;
        }

        // Only the four JSON whitespace characters are skipped; any other byte, a form feed say,
        // is left for the caller to reject.
        void skipSpace()
        {
            while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
                ++p_;
            }
        }

        // Picks the reader from the first byte; `role` only matters to strings, so the onString
        // hook can tell keys, member values, array elements and a top-level string apart.
        bool parseValue(Value& out, JsonStringRole role)
        {
            if (p_ == end_) {
                return fail("unexpected end of document");
            }
            switch (*p_) {
            case '{':
                return parseObject(out);
            case '[':
                return parseArray(out);
            case '"': {
                std::string s;
                if (!parseString(s, role)) {
                    return false;
                }
                out = Value(std::move(s));
                return true;
            }
            case 't':
                return parseLiteral("true", Value(true), out);
            case 'f':
                return parseLiteral("false", Value(false), out);
            case 'n':
                return parseLiteral("null", Value(nullptr), out);
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
                    return parseNumber(out);
                }
                return fail("unexpected character");
            }
        }

        bool parseLiteral(std::string_view word, Value value, Value& out)
        {
            // The whole word must match byte for byte, so "tru" at the end of the text fails here.
            // Nothing checks what follows, so "trueX" fails later at the caller as unexpected
            // text.
            if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
                return fail("invalid literal");
            }
            p_ += word.size();
            out = std::move(value);
            return true;
        }

        // A depth above maxDepth fails the parse. Only success paths decrement depth_; a failure
        // ends the whole parse, so a count left too high is never reused.
        bool enter()
        {
            if (++depth_ > options_.maxDepth) {
                return fail("nesting too deep");
            }
            return true;
        }

        bool parseObject(Value& out)
        {
            if (!enter()) {
                return false;
            }
            ++p_;
            Dictionary dict;
            // An object in an array is most often the shape of the one before
            // it (posts, threads, forums): room for as many members at once.
            if (objectSizeHint_ != 0) {
                dict.reserve(objectSizeHint_);
                objectSizeHint_ = 0;
            }
            skipSpace();
            // An empty object returns straight away and must undo the depth counted by enter.
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                --depth_;
                out = Value(std::move(dict));
                return true;
            }
            // Built only for large objects, so that a reply with many keys
            // cannot make duplicate checks quadratic.
            std::vector<std::uint32_t> index;
            for (;;) {
                skipSpace();
                if (p_ == end_ || *p_ != '"') {
                    return fail("expected a member name");
                }
                std::string key;
                if (!parseString(key, JsonStringRole::Key)) {
                    return false;
                }
                skipSpace();
                if (p_ == end_ || *p_ != ':') {
                    return fail("expected ':'");
                }
                ++p_;
                skipSpace();
                // Read in place: nothing below touches this object's members.
                if (!parseValue(memberFor(dict, index, std::move(key)), JsonStringRole::MemberValue)) {
                    return false;
                }
                skipSpace();
                if (p_ == end_) {
                    return fail("unterminated object");
                }
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == '}') {
                    ++p_;
                    break;
                }
                return fail("expected ',' or '}'");
            }
            --depth_;
            out = Value(std::move(dict));
            return true;
        }

        // Where a member's value goes: an earlier member of the same name
        // (the last duplicate wins, in the first one's place), or a new one.
        static Value& memberFor(Dictionary& dict, std::vector<std::uint32_t>& index, std::string key)
        {
            // A post has about twenty members: below that, a scan is cheaper
            // than an index.
            constexpr std::size_t kLinearLimit = 24;
            // Below the limit, each existing name is compared by length and then bytes; this costs
            // at most 23 comparisons per member.
            const std::size_t count = dict.size();
            if (count < kLinearLimit) {
                for (auto& [name, value] : dict) {
                    if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0) {
                        return value;
                    }
                }
                dict.append(std::move(key), Value());
                // The new member is the last entry, so its value is returned for the caller to
                // fill.
                return (dict.end() - 1)->second;
            }
            // Open addressing over the members' positions (plus one; zero is
            // free), kept at most half full; the keys are not copied.
            auto at = [&dict](std::size_t i) -> Dictionary::Entry& { return *(dict.begin() + static_cast<std::ptrdiff_t>(i)); };
            // Linear probing from the key's hash; masking works because the table size is always a
            // power of two. It returns either the slot holding an equal key or the first free
            // slot.
            auto slotFor = [&](std::string_view k) {
                const std::size_t mask = index.size() - 1;
                std::size_t slot = std::hash<std::string_view> {}(k) & mask;
                while (index[slot] != 0 && at(index[slot] - 1).first != k) {
                    slot = (slot + 1) & mask;
                }
                return slot;
            };
            // Rebuilds when this insert would leave the table more than half full. The new size is
            // the smallest power of two from 32 up that is at least four times count+1. Example:
            // the first indexed lookup comes at count 24 with an empty index; 4×25 = 100 gives 128
            // slots. The next rebuild is at count 64, where 2×65 = 130 exceeds 128, and 4×65 = 260
            // gives 512 slots.
            if (index.size() < 2 * (count + 1)) {
                std::size_t size = 32;
                while (size < 4 * (count + 1)) {
                    size *= 2;
                }
                index.assign(size, 0);
                for (std::size_t i = 0; i < count; ++i) {
                    index[slotFor(at(i).first)] = static_cast<std::uint32_t>(i + 1);
                }
            }
            const std::size_t slot = slotFor(key);
            // A duplicate name: its value is overwritten in place and keeps the first member's
            // position.
            if (index[slot] != 0) {
                return at(index[slot] - 1).second;
            }
            // Stored as position plus one; the member appended next sits at position count.
            index[slot] = static_cast<std::uint32_t>(count + 1);
            dict.append(std::move(key), Value());
            return (dict.end() - 1)->second;
        }

        bool parseArray(Value& out)
        {
            if (!enter()) {
                return false;
            }
            // Each element is default-constructed in the array and then parsed in place through
            // items.back().
            ++p_;
            Array items;
            skipSpace();
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                --depth_;
                out = Value(std::move(items));
                return true;
            }
            std::size_t lastObjectSize = 0;
            for (;;) {
                skipSpace();
                items.emplace_back();
                // An object element reserves room for as many members as the element before it
                // had. For example, in [{"a":1,"b":2},{...}] the second object reserves 2 at once.
                objectSizeHint_ = lastObjectSize;
                if (!parseValue(items.back(), JsonStringRole::ArrayElement)) {
                    return false;
                }
                // Cleared after each element, so an object parsed outside this array cannot take a
                // stale hint.
                objectSizeHint_ = 0;
                lastObjectSize = items.back().isObject() ? items.back().dict().size() : 0;
                skipSpace();
                if (p_ == end_) {
                    return fail("unterminated array");
                }
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == ']') {
                    ++p_;
                    break;
                }
                return fail("expected ',' or ']'");
            }
            --depth_;
            out = Value(std::move(items));
            return true;
        }

        bool parseNumber(Value& out)
        {
            // Checks the RFC 8259 number grammar first, then converts the matched text with
            // from_chars. A leading zero is consumed alone, so "012" reads as 0 and the "12" fails
            // at the caller as unexpected text.
            const char* start = p_;
            if (*p_ == '-') {
                ++p_;
            }
            if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) {
                return fail("invalid number");
            }
            if (*p_ == '0') {
                ++p_;
            } else {
                while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
                    ++p_;
                }
            }
            bool integral = true;
            bool negativeExponent = false;
            if (p_ != end_ && *p_ == '.') {
                integral = false;
                ++p_;
                if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) {
                    return fail("invalid number");
                }
                while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
                    ++p_;
                }
            }
            if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
                integral = false;
                ++p_;
                if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                    negativeExponent = *p_ == '-';
                    ++p_;
                }
                if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) {
                    return fail("invalid number");
                }
                while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
                    ++p_;
                }
            }
            // A number with no fraction or exponent becomes a 64-bit integer when it fits.
            // "9223372036854775808" overflows and falls through to a real, 9.223372036854776e18.
            if (integral) {
                std::int64_t i = 0;
                auto r = std::from_chars(start, p_, i);
                if (r.ec == std::errc {} && r.ptr == p_) {
                    out = Value(static_cast<long long>(i));
                    return true;
                }
                // Too large for an integer: keep it as a real.
            }
            double d = 0.0;
            auto r = std::from_chars(start, p_, d);
            // When from_chars reports out of range, a number with a fraction or exponent fails
            // unless its exponent is negative. For example, "1e400" fails, while "1e-400" reads as
            // 0.0 and "-1e-400" as -0.0.
            if (r.ec == std::errc::result_out_of_range) {
                if (!negativeExponent && !integral) {
                    return fail("number out of range");
                }
                if (integral) {
                    // An integer with hundreds of digits; beyond any real too.
                    return fail("number out of range");
                }
                d = *start == '-' ? -0.0 : 0.0;
            } else if (r.ec != std::errc {}) {
                return fail("invalid number");
            }
            out = Value(d);
            return true;
        }

        // Reads a string at the opening quote. Escapes are decoded, invalid
        // UTF-8 bytes and lone surrogates become U+FFFD.
        //
        // The text is written straight into `out`, sized first to the raw
        // text up to the closing quote: escapes only shorten it, and only a
        // byte that is not UTF-8 (one byte, three written) needs more room.
        bool parseString(std::string& out, JsonStringRole role)
        {
            ++p_;
            const bool hook = static_cast<bool>(options_.onString);
            // One buffer serves every string; it holds only the current string's offsets, and the
            // hook sees them before the next string clears them.
            escapeEnds_.clear();
            const char* close = findStringEnd(p_, end_);
            out.resize(static_cast<std::size_t>(close - p_) + kCopySlack);
            char* w = out.data();
            // Room for `extra` bytes beyond what the raw text up to the
            // closing quote still holds (and the slack).
            auto makeRoom = [&](std::size_t extra) {
                const std::size_t used = static_cast<std::size_t>(w - out.data());
                // The raw count still to read is clamped at zero so the sum never goes negative.
                const std::size_t needed = used + extra + kCopySlack
                    + static_cast<std::size_t>(std::max(close - p_, std::ptrdiff_t { 0 }));
                if (needed > out.size()) {
                    // Grows to at least double, so a run of invalid bytes does not resize once per
                    // byte; w is re-pointed because resize may move the buffer.
                    out.resize(std::max(needed, out.size() * 2));
                    w = out.data() + used;
                }
            };
            for (;;) {
                copyPlainStringBytes(p_, end_, w);
                if (p_ == end_) {
                    return fail("unterminated string");
                }
                unsigned char c = static_cast<unsigned char>(*p_);
                if (c == '"') {
                    ++p_;
                    break;
                }
                // With a hook, the offset recorded is in `out`, right after the decoded character.
                // For example, "a\nb" records 2.
                if (c == '\\') {
                    if (!parseEscape(w)) {
                        return false;
                    }
                    if (hook) {
                        escapeEnds_.push_back(static_cast<std::size_t>(w - out.data()));
                    }
                    continue;
                }
                if (c < 0x20) {
                    return fail("control character in string");
                }
                // Length 0 means the byte starts no valid UTF-8 sequence and becomes U+FFFD; a
                // valid sequence is copied whole, using room the raw count already holds.
                std::size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                    reinterpret_cast<const unsigned char*>(end_));
                if (n == 0) {
                    ++p_;
                    makeRoom(kMaxUtf8Length);
                    w = writeUtf8(w, kReplacementCharacter);
                } else {
                    std::memcpy(w, p_, n);
                    w += n;
                    p_ += n;
                }
            }
            // Trims to what was written, dropping the slack and any room left by escapes.
            out.resize(static_cast<std::size_t>(w - out.data()));
            if (hook) {
                options_.onString(out, role, escapeEnds_);
            }
            return true;
        }

        bool readHex4(std::uint32_t& cp)
        {
            // Needs four hex digits, and the cursor moves only on success; for example, "00e9"
            // gives 0xE9.
            if (end_ - p_ < 4) {
                return fail("invalid \\u escape");
            }
            cp = 0;
            for (int i = 0; i < 4; ++i) {
                int d = hexDigitValue(p_[i]);
                if (d < 0) {
                    return fail("invalid \\u escape");
                }
                cp = cp * 16 + static_cast<std::uint32_t>(d);
            }
            p_ += 4;
            return true;
        }

        // At the backslash; writes the character at `w`, which it moves on.
        // An escape is never shorter than what it writes.
        bool parseEscape(char*& w)
        {
            ++p_;
            if (p_ == end_) {
                return fail("unterminated string");
            }
            char c = *p_++;
            switch (c) {
            case '"':
            case '\\':
            case '/':
                *w++ = c;
                return true;
            case 'b':
                *w++ = '\b';
                return true;
            case 'f':
                *w++ = '\f';
                return true;
            case 'n':
                *w++ = '\n';
                return true;
            case 'r':
                *w++ = '\r';
                return true;
            case 't':
                *w++ = '\t';
                return true;
            case 'u':
                break;
            default:
                // Steps back so the error offset points at the bad escape letter, not past it.
                --p_;
                return fail("invalid escape");
            }
            std::uint32_t cp = 0;
            if (!readHex4(cp)) {
                return false;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // A high surrogate needs a low one right after it.
                if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* save = p_;
                    p_ += 2;
                    std::uint32_t low = 0;
                    if (!readHex4(low)) {
                        return false;
                    }
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        // Leave the next escape to be read on its own.
                        p_ = save;
                        cp = kReplacementCharacter;
                    }
                } else {
                    cp = kReplacementCharacter;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                // A low surrogate with no high one before it has no character of its own.
                cp = kReplacementCharacter;
            }
            // A six-byte escape writes at most three bytes, and a twelve-byte pair writes four, so
            // no room check is needed here.
            w = writeUtf8(w, cp);
            return true;
        }

        // begin_ is kept only to turn the cursor into the error offset.
        const char* begin_;
        const char* p_;
        const char* end_;
        const JsonReadOptions& options_;
        JsonError error_;
        int depth_ = 0;
        std::vector<std::size_t> escapeEnds_;
        // Zero means no hint; otherwise it is the member count of the previous object in the
        // enclosing array.
        std::size_t objectSizeHint_ = 0;
    };

    void newline(std::string& out, int indent)
    {
        out.push_back('\n');
        // Two spaces per nesting level.
        out.append(static_cast<std::size_t>(indent) * 2, ' ');
    }

    void writeReal(std::string& out, double d)
    {
        if (!std::isfinite(d)) {
            // JSON has no infinities or NaN.
            out += "null";
            return;
        }
        char buf[64];
        // to_chars gives the shortest text that reads back as the same double. For example, 100.0
        // gives "100", which becomes "100.0", while 1e20 gives "1e+20" and is kept as it is.
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
        out += text;
        // Keep reals real when read back.
        if (text.find_first_of(".e") == std::string_view::npos) {
            out += ".0";
        }
    }

    void writeValue(std::string& out, const Value& v, bool pretty, int indent)
    {
        switch (v.type()) {
        // Absent, Null and Ref all write null, so none of them survives a round trip as itself.
        case Value::Type::Absent:
        case Value::Type::Null:
        case Value::Type::Ref:
            out += "null";
            break;
        case Value::Type::Bool:
            out += v.boolValue() ? "true" : "false";
            break;
        case Value::Type::Int:
            out += std::to_string(v.int64Value());
            break;
        case Value::Type::Real:
            writeReal(out, v.doubleValue());
            break;
        case Value::Type::String:
            Json::writeString(out, v.string());
            break;
        // Data is written as a base64 string; reading it back gives a String, not Data.
        case Value::Type::Data:
            out.push_back('"');
            out += base64Encode(v.data());
            out.push_back('"');
            break;
        case Value::Type::Array: {
            const Array& items = v.items();
            out.push_back('[');
            bool first = true;
            for (const Value& item : items) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                if (pretty) {
                    newline(out, indent + 1);
                }
                writeValue(out, item, pretty, indent + 1);
            }
            // Empty containers stay "[]" or "{}" with no line break, even when pretty.
            if (pretty && !items.empty()) {
                newline(out, indent);
            }
            out.push_back(']');
            break;
        }
        case Value::Type::Object: {
            const Dictionary& dict = v.dict();
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : dict) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                if (pretty) {
                    newline(out, indent + 1);
                }
                Json::writeString(out, key);
                out += pretty ? ": " : ":";
                writeValue(out, member, pretty, indent + 1);
            }
            if (pretty && !dict.empty()) {
                newline(out, indent);
            }
            out.push_back('}');
            break;
        }
        }
    }

}

std::optional<Value> Json::parse(std::string_view text, JsonError* error, const JsonReadOptions& options)
{
    // The Parser is a temporary, so the options must only last for this call.
    return Parser(text, options).run(error);
}

std::string Json::write(const Value& value, bool pretty)
{
    // With pretty off, no whitespace is written at all.
    std::string out;
    writeValue(out, value, pretty, 0);
    return out;
}

void Json::writeString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Reserves for the common case of no escapes: the text plus two quotes.
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p;
    // Appends the pending run of unescaped bytes in one call; run marks where that run starts.
    auto flush = [&]() { out.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(p)); };
    while (p != end) {
        unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            std::size_t n = utf8SequenceLength(p, end);
            if (n != 0) {
                p += n;
                continue;
            }
            // Bytes that are not UTF-8 would make the document invalid.
            flush();
            appendUtf8(out, kReplacementCharacter);
            ++p;
            run = p;
            continue;
        }
        flush();
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
            break;
        }
        // The run restarts after the escaped byte.
        ++p;
        run = p;
    }
    flush();
    out.push_back('"');
}

}
