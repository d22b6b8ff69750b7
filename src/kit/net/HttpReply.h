#pragma once

#include "kit/base/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What a server answered: any status (error statuses included), the headers
// of the final response, and the body (already inflated).
class HttpReply {
public:
    HttpReply() = default;
    HttpReply(int status, HttpHeaders headers, Bytes body, std::string url = {});

    int status() const { return status_; }
    const HttpHeaders& headers() const { return headers_; }
    const Bytes& body() const { return body_; }
    // The address that answered, after redirects.
    const std::string& url() const { return url_; }

    // The first header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> headerValues(std::string_view name) const;
    std::string contentType() const;
    // The charset named by Content-Type, lower-cased, or empty.
    std::string charset() const;
    // The body as UTF-8 text: in the charset the reply names; when it names
    // none, as UTF-8 if the bytes are valid UTF-8, else as ISO Latin-1.
    std::string text() const;

private:
    int status_ = 0;
    HttpHeaders headers_;
    Bytes body_;
    std::string url_;
};

}
