#pragma once

#include <optional>
#include <string>

namespace kit {

// The pieces of an http or https address that decide where credentials go.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case
    int port = 0;       // the scheme's default when none is written
    std::string path;   // "/" at least

    static std::optional<UrlParts> parse(const std::string& url);
    bool sameOrigin(const UrlParts& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

}
