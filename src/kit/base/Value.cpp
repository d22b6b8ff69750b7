/*
 * Implements the ordered Dictionary and the lenient Value readers. Dictionary keeps a vector of
 * key–value pairs searched front to back, and Value wraps a std::variant whose index is its Type.
 * The readers convert between kinds: strings are read as C-style leading numbers, with overflow
 * clamped instead of left undefined. Accessors for another type return references to static empty
 * instances, and lookups return the shared absent value, so chains like v["a"][0]["b"] never
 * throw.
 */
#include "kit/base/Value.h"

#include "kit/base/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kit {

// ---- Dictionary ------------------------------------------------------------

Dictionary::Dictionary(std::initializer_list<Entry> entries)
{
    entries_.reserve(entries.size());
    // Goes through set, so a key repeated in the list keeps its first position with its last
    // value.
    for (const auto& e : entries) {
        set(e.first, e.second);
    }
}

bool Dictionary::has(std::string_view key) const
{
    return find(key) != nullptr;
}

const Value* Dictionary::find(std::string_view key) const
{
    // Linear and first match wins, which matters only when append has stored a duplicate.
    for (const auto& e : entries_) {
        if (e.first == key) {
            return &e.second;
        }
    }
    return nullptr;
}

Value* Dictionary::find(std::string_view key)
{
    // Reuses the const search; the cast is sound because *this is non-const here.
    return const_cast<Value*>(std::as_const(*this).find(key));
}

void Dictionary::set(std::string key, Value value)
{
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

void Dictionary::append(std::string key, Value value)
{
    // No duplicate check: a repeated key adds a second entry, which find never reaches.
    entries_.emplace_back(std::move(key), std::move(value));
}

void Dictionary::reserve(std::size_t n)
{
    entries_.reserve(n);
}

bool Dictionary::erase(std::string_view key)
{
    // Removes only the first entry with the key.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Dictionary::keys() const
{
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) {
        out.push_back(e.first);
    }
    return out;
}

// Equal dictionaries hold the same keys with equal values; the order of
// insertion does not matter, as with the platform's dictionaries.
bool Dictionary::operator==(const Dictionary& other) const
{
    // Equal sizes plus every key of this one found with an equal value. Values compare with
    // Value's ==, so {"a": 1} equals {"a": 1.0}.
    if (entries_.size() != other.entries_.size()) {
        return false;
    }
    for (const auto& e : entries_) {
        const Value* v = other.find(e.first);
        if (!v || !(*v == e.second)) {
            return false;
        }
    }
    return true;
}

// ---- Value readers -------------------------------------------------------

namespace {

    bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    // NaN gives 0, and anything beyond ±2^63 clamps to the nearest limit before the cast.
    // Otherwise the cast truncates toward zero, so -2.7 becomes -2.
    std::int64_t truncateReal(double d)
    {
        if (std::isnan(d)) {
            return 0;
        }
        // Out-of-range conversions are undefined behaviour; clamp first.
        if (d >= 9223372036854775807.0) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (d <= -9223372036854775808.0) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(d);
    }

    // Steps `i` past leading white space and a sign; answers whether the sign was '-'.
    bool skipSpaceAndSign(std::string_view s, std::size_t& i)
    {
        while (i < s.size() && isSpace(s[i])) {
            ++i;
        }
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            return s[i++] == '-';
        }
        return false;
    }

    // Reads digits after white space and an optional sign, and stops at the first non-digit: "
    // -12ab" gives -12, and "abc" gives 0.
    std::int64_t leadingInteger(std::string_view s)
    {
        std::size_t i = 0;
        const bool negative = skipSpaceAndSign(s, i);
        // Accumulate as a negative number so that the minimum fits, then clamp.
        std::int64_t acc = 0;
        const std::int64_t min = std::numeric_limits<std::int64_t>::min();
        bool overflow = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            int digit = s[i] - '0';
            if (overflow) {
                continue;
            }
            // Checks that acc * 10 - digit cannot go below the minimum. Extra digits after an
            // overflow are still consumed, then the result saturates.
            if (acc < (min + digit) / 10) {
                overflow = true;
                continue;
            }
            acc = acc * 10 - digit;
        }
        if (overflow) {
            return negative ? min : std::numeric_limits<std::int64_t>::max();
        }
        if (negative) {
            return acc;
        }
        // "9223372036854775808" fills acc to the minimum exactly, which has no positive
        // counterpart, so it clamps to the maximum.
        return acc == min ? std::numeric_limits<std::int64_t>::max() : -acc;
    }

    double leadingReal(std::string_view s)
    {
        std::size_t i = 0;
        const bool negative = skipSpaceAndSign(s, i);
        // Only plain decimal numbers: no "inf", "nan" or hexadecimal forms.
        if (i >= s.size() || !((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) {
            return 0.0;
        }
        double d = 0.0;
        auto result = std::from_chars(s.data() + i, s.data() + s.size(), d, std::chars_format::general);
        // "1e999" becomes infinity, while "1e-999" becomes 0 because the first exponent is
        // negative.
        if (result.ec == std::errc::result_out_of_range) {
            // from_chars leaves d alone; answer the saturated value like strtod.
            d = HUGE_VAL;
            std::string_view rest = s.substr(i);
            auto e = rest.find_first_of("eE");
            if (e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-') {
                d = 0.0;
            }
        } else if (result.ec != std::errc {}) {
            return 0.0;
        }
        return negative ? -d : d;
    }

    // Static so that string(), data(), items() and dict() can return references that outlive the
    // call.
    const std::string emptyString;
    const Bytes emptyBytes;
    const Array emptyArray;
    const Dictionary emptyDictionary;

    // What the variant holds when it holds a T, else `fallback`.
    template<class T, class Variant>
    const T& heldOr(const Variant& v, const T& fallback)
    {
        // Returns a reference to the held member itself, or to the fallback.
        const auto* held = std::get_if<T>(&v);
        return held ? *held : fallback;
    }

    // The shortest text that reads back as the same number: 0.1 as "0.1", 5.0 as "5".
    std::string formatReal(double d)
    {
        char buf[64];
        // Shortest round-trip form; 64 bytes is more than any double needs.
        auto result = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, result.ptr);
    }

}

std::int64_t Value::int64Value() const
{
    switch (type()) {
    case Type::Bool:
        // Example: true reads as 1, 3.9 as 3, and "  +7x" as 7. Data, arrays, objects, refs, null
        // and absent all read as 0.
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Int:
        return std::get<std::int64_t>(v_);
    case Type::Real:
        return truncateReal(std::get<double>(v_));
    case Type::String:
        return leadingInteger(std::get<std::string>(v_));
    default:
        return 0;
    }
}

int Value::intValue() const
{
    std::int64_t v = int64Value();
    // Example: 5000000000 clamps to INT_MAX.
    if (v > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (v < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

double Value::doubleValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Int:
        return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real:
        return std::get<double>(v_);
    case Type::String:
        // Example: " 2.5kg" reads as 2.5.
        return leadingReal(std::get<std::string>(v_));
    default:
        return 0.0;
    }
}

bool Value::boolValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_);
    case Type::Int:
        return std::get<std::int64_t>(v_) != 0;
    case Type::Real:
        return std::get<double>(v_) != 0.0;
    case Type::String: {
        const std::string& s = std::get<std::string>(v_);
        std::size_t i = 0;
        // Skips white space, a sign and leading zeros before judging the first remaining
        // character. "-007" is true, while "000", "0.5" and "no" are false.
        while (i < s.size() && isSpace(s[i])) {
            ++i;
        }
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        while (i < s.size() && s[i] == '0') {
            ++i;
        }
        if (i >= s.size()) {
            return false;
        }
        char c = s[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
        return false;
    }
}

std::string Value::stringValue() const
{
    switch (type()) {
    case Type::Bool:
        // Bools as digits, not "true"/"false".
        return std::get<bool>(v_) ? "1" : "0";
    case Type::Int:
        return std::to_string(std::get<std::int64_t>(v_));
    case Type::Real:
        // Example: 5.0 gives "5", and 0.1 gives "0.1".
        return formatReal(std::get<double>(v_));
    case Type::String:
        return std::get<std::string>(v_);
    default:
        return {};
    }
}

const std::string& Value::string() const
{
    return heldOr(v_, emptyString);
}

const Bytes& Value::data() const
{
    return heldOr(v_, emptyBytes);
}

const kit::Array& Value::items() const
{
    return heldOr(v_, emptyArray);
}

const Dictionary& Value::dict() const
{
    return heldOr(v_, emptyDictionary);
}

kit::Array* Value::mutableItems()
{
    // Only nil turns into a container; for any other type, get_if answers nullptr.
    if (isNil()) {
        v_ = kit::Array {};
    }
    return std::get_if<kit::Array>(&v_);
}

Dictionary* Value::mutableDict()
{
    if (isNil()) {
        v_ = Dictionary {};
    }
    return std::get_if<Dictionary>(&v_);
}

std::shared_ptr<kit::Object> Value::ref() const
{
    const auto* r = std::get_if<std::shared_ptr<kit::Object>>(&v_);
    return r ? *r : nullptr;
}

// ---- Lookups ---------------------------------------------------------------

bool Value::has(std::string_view key) const
{
    const auto* d = std::get_if<Dictionary>(&v_);
    return d && d->has(key);
}

const Value& Value::operator[](std::string_view key) const
{
    // A non-object or a missing key yields the one static absent value, never a copy.
    const auto* d = std::get_if<Dictionary>(&v_);
    if (!d) {
        return absent();
    }
    const Value* v = d->find(key);
    return v ? *v : absent();
}

const Value& Value::operator[](std::size_t index) const
{
    const auto* a = std::get_if<kit::Array>(&v_);
    // Out of range, or not an array: absent.
    if (!a || index >= a->size()) {
        return absent();
    }
    return (*a)[index];
}

std::size_t Value::size() const
{
    if (const auto* a = std::get_if<kit::Array>(&v_)) {
        return a->size();
    }
    if (const auto* d = std::get_if<Dictionary>(&v_)) {
        return d->size();
    }
    return 0;
}

std::vector<std::string> Value::keys() const
{
    const auto* d = std::get_if<Dictionary>(&v_);
    return d ? d->keys() : std::vector<std::string> {};
}

// ---- Mutation --------------------------------------------------------------

Value& Value::set(std::string key, Value value)
{
    // mutableDict answers nullptr for scalars and arrays, so set does nothing on them.
    if (Dictionary* d = mutableDict()) {
        d->set(std::move(key), std::move(value));
    }
    return *this;
}

bool Value::erase(std::string_view key)
{
    auto* d = std::get_if<Dictionary>(&v_);
    return d && d->erase(key);
}

Value& Value::push(Value value)
{
    // Likewise, push does nothing on a value that is neither nil nor an array.
    if (kit::Array* a = mutableItems()) {
        a->push_back(std::move(value));
    }
    return *this;
}

// Integers and reals compare by their numeric value, so 1 equals 1.0 as the
// platform's numbers did; everything else compares within its own type.
bool Value::operator==(const Value& other) const
{
    // Int against Real compares as doubles. The reverse case swaps its operands and reuses this
    // branch.
    if (type() == Type::Int && other.type() == Type::Real) {
        return static_cast<double>(std::get<std::int64_t>(v_)) == std::get<double>(other.v_);
    }
    if (type() == Type::Real && other.type() == Type::Int) {
        return other == *this;
    }
    // Differing kinds are never equal, so true differs from 1. Refs compare by pointer, and arrays
    // element by element through this same operator.
    return v_ == other.v_;
}

std::string Value::toJson(bool pretty) const
{
    return Json::write(*this, pretty);
}

const Value& Value::absent()
{
    // One shared absent instance, so lookups can return a reference to it.
    static const Value instance;
    return instance;
}

}
