#pragma once

#include "kit/base/Value.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// Base64 with the standard alphabet (RFC 4648), padded.
std::string base64Encode(std::span<const std::uint8_t> data);

// Strict: blanks and line breaks are skipped, padding is optional but must be
// right, and any other character refuses the whole text.
std::optional<Bytes> base64Decode(std::string_view text);

// Lenient, as the plug-ins' text is read: every character outside the
// alphabet is skipped, "=" or the end of the text ends the data, and a final
// partial group gives the bytes it completes.
Bytes base64DecodeLenient(std::string_view text);

}
