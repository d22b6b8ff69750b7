#include "core/JSONValue.h"

#include "kit/base/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Replies come from servers we do not control: whatever the bytes, the reader
// must answer an object, an array or nothing, and never read out of bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const cq::ReplyParse parsed = cq::readReply(text);
    if (parsed.ok() && !parsed.value.isObject() && !parsed.value.isArray()) {
        std::abort();
    }
    if (!parsed.ok() && parsed.errorTrace.empty()) {
        std::abort();
    }
    const kit::Bytes bytes = kit::base64DecodeLenient(text);
    if (bytes.size() > (size + 3) / 4 * 3) {
        std::abort();
    }
    return 0;
}
