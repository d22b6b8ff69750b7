#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kit {

// Base of every live object that a Value can carry by reference (row items,
// views, controllers). Navigator queries carry such objects next to plain data.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
};

class Value;
using Array = std::vector<Value>;
using Bytes = std::vector<std::uint8_t>;

// An object that keeps its keys in insertion order. Lookups are linear: the
// dictionaries that travel through the system are small.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    bool has(std::string_view key) const;
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Replaces in place (keeping the position) or appends.
    void set(std::string key, Value value);
    // Appends without looking for the key; for builders that know it is new.
    void append(std::string key, Value value);
    void reserve(std::size_t n);
    bool erase(std::string_view key);
    // Defined below Value: clang needs the element type complete here.
    std::size_t size() const;
    bool empty() const;
    std::vector<std::string> keys() const;

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    bool operator==(const Dictionary& other) const;

private:
    std::vector<Entry> entries_;
};

// The dynamic value every layer passes around: replies, options, queries,
// user defaults and notification payloads.
//
// Absent (a missing key or index) and null (an explicit JSON null) differ.
// The readers are lenient in the way the platform's were, so code written
// against loosely typed replies keeps working.
class Value {
public:
    enum class Type { Absent, Null, Bool, Int, Real, String, Data, Array, Object, Ref };

    Value() = default;
    Value(std::nullptr_t) : v_(std::nullptr_t {}) { }
    Value(bool b) : v_(b) { }
    Value(int i) : v_(static_cast<std::int64_t>(i)) { }
    Value(unsigned i) : v_(static_cast<std::int64_t>(i)) { }
    Value(long i) : v_(static_cast<std::int64_t>(i)) { }
    Value(long long i) : v_(static_cast<std::int64_t>(i)) { }
    Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) { }
    Value(double d) : v_(d) { }
    Value(const char* s) : v_(std::string(s)) { }
    Value(std::string_view s) : v_(std::string(s)) { }
    Value(std::string s) : v_(std::move(s)) { }
    Value(Bytes d) : v_(std::move(d)) { }
    Value(kit::Array a) : v_(std::move(a)) { }
    Value(Dictionary d) : v_(std::move(d)) { }
    Value(std::shared_ptr<kit::Object> o) : v_(std::move(o)) { }
    template<class T>
        requires std::is_base_of_v<kit::Object, T>
    Value(std::shared_ptr<T> o)
        : v_(std::static_pointer_cast<kit::Object>(std::move(o)))
    {
    }

    static Value null() { return Value(nullptr); }
    static Value array() { return Value(kit::Array {}); }
    static Value object() { return Value(Dictionary {}); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isAbsent() const { return type() == Type::Absent; }
    bool exists() const { return !isAbsent(); }
    bool isNull() const { return type() == Type::Null; }
    // Absent or null: nothing usable.
    bool isNil() const { return isAbsent() || isNull(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isReal() const { return type() == Type::Real; }
    // Bools count as numbers, as they did on the platform.
    bool isNumber() const { return isBool() || isInt() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isRef() const { return type() == Type::Ref; }

    // Lenient readers.
    // Numbers truncate; strings read their leading optional sign and digits
    // after white space, else 0; bools 0/1; anything else 0.
    std::int64_t int64Value() const;
    // Clamped to the int range, like the platform's intValue.
    int intValue() const;
    double doubleValue() const;
    // Numbers non-zero; strings starting with Y, y, T, t or a non-zero digit
    // (after white space and an optional sign and leading zeros).
    bool boolValue() const;
    // Strings as they are, numbers as decimal text, bools as 1/0, else "".
    std::string stringValue() const;

    // Direct access; the empty instance of the type when the value is another type.
    const std::string& string() const;
    const Bytes& data() const;
    const kit::Array& items() const;
    const Dictionary& dict() const;
    // Turn an absent or null value into an empty container first; nullptr
    // when the value holds another type.
    kit::Array* mutableItems();
    Dictionary* mutableDict();
    std::shared_ptr<kit::Object> ref() const;
    template<class T>
    std::shared_ptr<T> refAs() const
    {
        return std::dynamic_pointer_cast<T>(ref());
    }

    // Object and array lookups never throw: a missing key or index (or a
    // value of another type) yields an absent value.
    bool has(std::string_view key) const;
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Value& operator[](std::size_t index) const;
    const Value& operator[](int index) const { return index < 0 ? absent() : (*this)[static_cast<std::size_t>(index)]; }
    std::size_t size() const;
    std::vector<std::string> keys() const;

    // Mutation. `set` turns an absent or null value into an object first,
    // `push` into an array; on a value of another type they do nothing.
    // Both answer *this for chaining.
    Value& set(std::string key, Value value);
    bool erase(std::string_view key);
    Value& push(Value value);

    bool operator==(const Value& other) const;

    // JSON text. Data is written as base64 text, refs as null.
    std::string toJson(bool pretty = false) const;

    static const Value& absent();

private:
    struct Absent {
        bool operator==(const Absent&) const { return true; }
    };
    std::variant<Absent, std::nullptr_t, bool, std::int64_t, double, std::string, Bytes, kit::Array,
        Dictionary, std::shared_ptr<kit::Object>>
        v_;
};

inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }

}
