#pragma once

#include "kit/base/Value.h"

#include <string>
#include <string_view>

namespace sample {

// One reply of the plug-in or the central service: the envelope object with
// "success", "message" and "data", the notice counts and any further keys.
class SampleReply {
public:
    static SampleReply success(kit::Value data = kit::Value::object());
    static SampleReply failure(std::string_view message);

    bool succeeded() const;
    // A top-level key next to the envelope's ("code", "ads", "requires_authentication").
    SampleReply& set(std::string key, kit::Value value);
    bool has(std::string_view key) const { return envelope_.has(key); }
    const kit::Value& envelope() const { return envelope_; }
    std::string json() const;

    // "|B64|" and the base64 of the UTF-8 text, the way plug-ins send text
    // that could upset a JSON reader.
    static std::string marked(std::string_view text);

private:
    explicit SampleReply(kit::Value envelope);

    kit::Value envelope_;
};

}
