/*
 * Splits an address with libcurl's URL API into the lower-cased scheme and host, the port and the
 * path. parse returns nullopt when libcurl cannot give the scheme, the host or the port.
 */
#include "kit/net/UrlParts.h"

#include "kit/base/Text.h"

#include <cstdlib>
#include <memory>

#include <curl/curl.h>

namespace kit {

namespace {

    struct UrlDeleter {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };

    std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0)
    {
        char* text = nullptr;
        if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) {
            return std::nullopt;
        }
        std::string out(text);
        // The string is copied before curl_free releases libcurl's buffer.
        curl_free(text);
        return out;
    }

}

std::optional<UrlParts> UrlParts::parse(const std::string& text)
{
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = asciiLowercase(*scheme);
    parts.host = asciiLowercase(*host);
    parts.port = std::atoi(port->c_str());
    parts.path = part(url.get(), CURLUPART_PATH).value_or("/");
    if (parts.path.empty()) {
        parts.path = "/";
    }
    return parts;
}

}
