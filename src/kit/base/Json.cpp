#include "kit/base/Json.h"

#include "kit/base/Base64.h"
#include "kit/base/Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace kit {

namespace {


    class Parser {
    public:
        Parser(std::string_view text, const JsonReadOptions& options)
            : begin_(text.data())
            , p_(text.data())
            , end_(text.data() + text.size())
            , options_(options)
        {
        }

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
        bool fail(const char* message)
        {
            if (error_.message.empty()) {
                error_.message = message;
                error_.offset = static_cast<std::size_t>(p_ - begin_);
            }
            return false;
        }

        void skipSpace()
        {
            while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
                ++p_;
            }
        }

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
            if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
                return fail("invalid literal");
            }
            p_ += word.size();
            out = std::move(value);
            return true;
        }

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
            // Built only for large objects, so that a reply with many keys
            // cannot make duplicate checks quadratic.
            std::unordered_map<std::string, std::size_t> index;
            skipSpace();
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                --depth_;
                out = Value(std::move(dict));
                return true;
            }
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
                Value member;
                if (!parseValue(member, JsonStringRole::MemberValue)) {
                    return false;
                }
                addMember(dict, index, std::move(key), std::move(member));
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

        static void addMember(Dictionary& dict, std::unordered_map<std::string, std::size_t>& index, std::string key, Value member)
        {
            constexpr std::size_t kLinearLimit = 16;
            if (dict.size() < kLinearLimit) {
                if (Value* existing = dict.find(key)) {
                    *existing = std::move(member); // the last duplicate wins, in the first one's place
                    return;
                }
                dict.append(std::move(key), std::move(member));
                return;
            }
            if (index.empty()) {
                std::size_t i = 0;
                for (const auto& entry : dict) {
                    index.emplace(entry.first, i++);
                }
            }
            auto [it, inserted] = index.emplace(key, dict.size());
            if (!inserted) {
                (dict.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(member);
                return;
            }
            dict.append(std::move(key), std::move(member));
        }

        bool parseArray(Value& out)
        {
            if (!enter()) {
                return false;
            }
            ++p_;
            Array items;
            skipSpace();
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                --depth_;
                out = Value(std::move(items));
                return true;
            }
            for (;;) {
                skipSpace();
                items.emplace_back();
                if (!parseValue(items.back(), JsonStringRole::ArrayElement)) {
                    return false;
                }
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
        bool parseString(std::string& out, JsonStringRole role)
        {
            ++p_;
            const bool hook = static_cast<bool>(options_.onString);
            escapeEnds_.clear();
            const char* run = p_;
            for (;;) {
                if (p_ == end_) {
                    return fail("unterminated string");
                }
                unsigned char c = static_cast<unsigned char>(*p_);
                if (c == '"') {
                    out.append(run, p_);
                    ++p_;
                    break;
                }
                if (c == '\\') {
                    out.append(run, p_);
                    if (!parseEscape(out)) {
                        return false;
                    }
                    if (hook) {
                        escapeEnds_.push_back(out.size());
                    }
                    run = p_;
                    continue;
                }
                if (c < 0x20) {
                    return fail("control character in string");
                }
                if (c < 0x80) {
                    ++p_;
                    continue;
                }
                std::size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                    reinterpret_cast<const unsigned char*>(end_));
                if (n == 0) {
                    out.append(run, p_);
                    appendUtf8(out, kReplacementCharacter);
                    ++p_;
                    run = p_;
                } else {
                    p_ += n;
                }
            }
            if (hook) {
                options_.onString(out, role, escapeEnds_);
            }
            return true;
        }

        bool readHex4(std::uint32_t& cp)
        {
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

        // At the backslash.
        bool parseEscape(std::string& out)
        {
            ++p_;
            if (p_ == end_) {
                return fail("unterminated string");
            }
            char c = *p_++;
            switch (c) {
            case '"':
                out.push_back('"');
                return true;
            case '\\':
                out.push_back('\\');
                return true;
            case '/':
                out.push_back('/');
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                break;
            default:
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
                cp = kReplacementCharacter;
            }
            appendUtf8(out, cp);
            return true;
        }

        const char* begin_;
        const char* p_;
        const char* end_;
        const JsonReadOptions& options_;
        JsonError error_;
        int depth_ = 0;
        std::vector<std::size_t> escapeEnds_;
    };

    void newline(std::string& out, int indent)
    {
        out.push_back('\n');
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
    return Parser(text, options).run(error);
}

std::string Json::write(const Value& value, bool pretty)
{
    std::string out;
    writeValue(out, value, pretty, 0);
    return out;
}

void Json::writeString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p;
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
        ++p;
        run = p;
    }
    flush();
    out.push_back('"');
}

}
