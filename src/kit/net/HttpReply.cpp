/*
 * Holds one finished HTTP answer and finds headers by name without regard to case. text() decodes
 * the body through CharsetDecoder, using the charset taken from Content-Type.
 */
#include "kit/net/HttpReply.h"

#include "kit/net/CharsetDecoder.h"

#include <strings.h>

namespace kit {

HttpReply::HttpReply(int status, HttpHeaders headers, Bytes body, std::string url)
    : status_(status)
    , headers_(std::move(headers))
    , body_(std::move(body))
    , url_(std::move(url))
{
}

std::optional<std::string> HttpReply::header(std::string_view name) const
{
    for (const auto& [key, value] : headers_) {
        // The length test comes first, so strncasecmp over name.size() bytes matches only whole
        // names: "content-type" finds "Content-Type" but not "Content-Type2". Headers are scanned
        // in stored order, so the earliest one wins.
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> HttpReply::headerValues(std::string_view name) const
{
    std::vector<std::string> out;
    for (const auto& [key, value] : headers_) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            out.push_back(value);
        }
    }
    return out;
}

std::string HttpReply::contentType() const
{
    return header("Content-Type").value_or(std::string {});
}

std::string HttpReply::charset() const
{
    return CharsetDecoder::charsetFromContentType(contentType());
}

std::string HttpReply::text() const
{
    std::string_view bytes(reinterpret_cast<const char*>(body_.data()), body_.size());
    return CharsetDecoder::toUtf8(bytes, charset());
}

}
