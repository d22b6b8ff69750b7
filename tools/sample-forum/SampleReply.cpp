/*
 * Builds the JSON reply objects that handlers return: success() puts an empty message and the data
 * under "data", failure() the message and no "data" at all; set() adds further top-level keys and
 * json() writes the whole object.
 */
#include "SampleReply.h"

#include "kit/base/Base64.h"
#include "kit/base/Json.h"

namespace sample {

SampleReply::SampleReply(kit::Value envelope)
    : envelope_(std::move(envelope))
{
}

SampleReply SampleReply::success(kit::Value data)
{
    kit::Value envelope = kit::Value::object();
    envelope.set("success", true);
    envelope.set("message", "");
    envelope.set("data", std::move(data));
    return SampleReply(std::move(envelope));
}

SampleReply SampleReply::failure(std::string_view message)
{
    kit::Value envelope = kit::Value::object();
    envelope.set("success", false);
    envelope.set("message", message);
    return SampleReply(std::move(envelope));
}

bool SampleReply::succeeded() const
{
    return envelope_["success"].boolValue();
}

SampleReply& SampleReply::set(std::string key, kit::Value value)
{
    envelope_.set(std::move(key), std::move(value));
    return *this;
}

std::string SampleReply::json() const
{
    return kit::Json::write(envelope_);
}

std::string SampleReply::marked(std::string_view text)
{
    // Encodes the raw bytes of the text, so any UTF-8 passes through base64 unchanged.
    return "|B64|" + kit::base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}
