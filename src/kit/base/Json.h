#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Where a string stood in the document, for readers that treat strings by role.
enum class JsonStringRole { Key, MemberValue, ArrayElement, TopLevel };

struct JsonReadOptions {
    // Called for every string after its escapes are decoded. `escapeEnds` lists
    // the offsets in `text` right after each escape sequence. The hook may
    // rewrite `text` in place.
    std::function<void(std::string& text, JsonStringRole role, const std::vector<std::size_t>& escapeEnds)> onString;
    // Only objects and arrays are accepted at the top level when set.
    bool containersOnlyAtTop = false;
    int maxDepth = 512;
};

struct JsonError {
    std::string message;
    std::size_t offset = 0;
};

// A strict recursive-descent JSON reader (RFC 8259) and a writer over Value.
// The grammar is strict; text is not: bytes that are not UTF-8 and lone
// surrogate escapes read as U+FFFD rather than failing a whole reply.
class Json {
public:
    // The value, or nullopt with `error` filled.
    static std::optional<Value> parse(std::string_view text, JsonError* error = nullptr,
        const JsonReadOptions& options = {});
    static std::string write(const Value& value, bool pretty = false);
    // Appends `text` as a quoted JSON string.
    static void writeString(std::string& out, std::string_view text);
};

}
