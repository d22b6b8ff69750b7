#include "core/JSONValue.h"

#include "kit/base/Base64.h"
#include "kit/base/Json.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace cq {

namespace {

constexpr std::string_view Marker = "|B64|";

// A UTF-8 byte-order mark arrives either as its three bytes (a reply decoded as
// UTF-8) or as "ï»¿" (the same bytes read as ISO Latin-1). In the second case
// the server's rule is to drop three characters; a reply shorter than that
// becomes empty rather than being read past its end.
std::string_view withoutByteOrderMark(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) {
        return text.substr(3);
    }
    if (text.starts_with("\xC3\xAF")) {
        std::size_t offset = 0;
        for (int i = 0; i < 3 && offset < text.size(); ++i) {
            offset += kit::decodeUtf8At(text, offset).length;
        }
        return text.substr(std::min(offset, text.size()));
    }
    return text;
}

// Removes the marker wherever it may stand: at the start and right after each
// escape sequence. Answers whether any was found.
bool stripMarkers(std::string& text, const std::vector<std::size_t>& escapeEnds)
{
    auto markedAt = [&](std::size_t offset) {
        return offset < text.size() && text[offset] == '|' && text.compare(offset, Marker.size(), Marker) == 0;
    };
    bool found = !text.empty() && markedAt(0);
    for (std::size_t end : escapeEnds) {
        if (found) {
            break;
        }
        found = end < text.size() && markedAt(end);
    }
    if (!found) {
        return false;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    auto dropAt = [&](std::size_t offset) {
        if (offset < copied || offset >= text.size() || !markedAt(offset)) {
            return;
        }
        out.append(text, copied, offset - copied);
        copied = offset + Marker.size();
    };
    dropAt(0);
    for (std::size_t end : escapeEnds) {
        dropAt(end);
    }
    out.append(text, copied, std::string::npos);
    text = std::move(out);
    return true;
}

// The decoded text of a marked member value, or the text itself when the
// decoding gives nothing usable.
void decodeMarkedValue(std::string& text)
{
    kit::Bytes bytes = kit::base64DecodeLenient(text);
    if (bytes.empty()) {
        // Nothing decodable: the text stays, unless it was empty to begin with.
        return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            bytes.resize(i);
            break;
        }
    }
    if (!kit::isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        return;
    }
    text.assign(bytes.begin(), bytes.end());
}

// The text around where reading stopped, whole characters only, with "…"
// where it was cut and then the whole reply's length.
std::string failureExcerpt(std::string_view text, std::size_t offset)
{
    constexpr std::size_t kSide = 120;
    offset = std::min(offset, text.size());
    const std::size_t begin = kit::utf8BoundaryAtOrBefore(text, offset > kSide ? offset - kSide : 0);
    const std::size_t end = kit::utf8BoundaryAtOrBefore(text, std::min(text.size(), offset + kSide));
    if (begin == 0 && end == text.size()) {
        return std::string(text);
    }
    std::string out;
    if (begin > 0) {
        out += "\u2026";
    }
    out.append(text, begin, end - begin);
    if (end < text.size()) {
        out += "\u2026";
    }
    out += kit::format(" [%lu bytes in all]", { kit::arg(static_cast<unsigned long>(text.size())) });
    return out;
}

// Only called after a failed read, to tell a well-formed scalar reply apart
// from text that is no JSON at all.
bool isValidScalar(std::string_view body)
{
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || body[first] == '{' || body[first] == '[') {
        return false;
    }
    return kit::Json::parse(body).has_value();
}

}

ReplyParse readReply(std::string_view text)
{
    // A member's value string always comes right after its key, so the key's
    // mark is still known when the value arrives and no second pass is needed.
    bool keyMarked = false;
    kit::JsonReadOptions options;
    options.containersOnlyAtTop = true;
    options.onString = [&keyMarked](std::string& s, kit::JsonStringRole role, const std::vector<std::size_t>& escapeEnds) {
        const bool marked = stripMarkers(s, escapeEnds);
        switch (role) {
        case kit::JsonStringRole::Key:
            keyMarked = marked;
            break;
        case kit::JsonStringRole::MemberValue:
            if (marked || keyMarked) {
                decodeMarkedValue(s);
            }
            keyMarked = false;
            break;
        case kit::JsonStringRole::ArrayElement:
        case kit::JsonStringRole::TopLevel:
            break;
        }
    };

    ReplyParse result;
    const std::string_view body = withoutByteOrderMark(text);
    kit::JsonError error;
    if (auto value = kit::Json::parse(body, &error, options)) {
        result.value = std::move(*value);
        return result;
    }
    result.errorOffset = (text.size() - body.size()) + error.offset;
    if (isValidScalar(body)) {
        result.errorTrace = "Valid fragment, but not JSON";
    } else {
        result.errorTrace = kit::format("%@ (at offset %lu)", { kit::arg(error.message), kit::arg(static_cast<unsigned long>(error.offset)) });
    }
    return result;
}

kit::Value JSONValue(std::string_view text)
{
    ReplyParse parsed = readReply(text);
    if (!parsed.ok()) {
        kit::Log::error(kit::format("-JSONValue failed. Error trace is: %@ %@",
            { kit::arg(failureExcerpt(text, parsed.errorOffset)), kit::arg(parsed.errorTrace) }));
    }
    return std::move(parsed.value);
}

}
