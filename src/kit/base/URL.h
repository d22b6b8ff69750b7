#pragma once

#include "kit/base/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// An absolute URL split into its parts (RFC 3986): "scheme://authority/path
// ?query#fragment", the authority being "userinfo@host:port", or
// "scheme:rest" for URLs without an authority (mailto:, javascript:).
// Parsing is strict about the scheme and refuses control characters, so a URL
// with leading blanks or "java\tscript:" has no scheme and is refused by
// whoever asks for one. The parts stay percent-escaped as written.
struct URL {
    std::string scheme; // lower case
    bool hasAuthority = false;
    std::string userInfo;
    std::string host; // as written; IPv6 addresses keep their brackets
    std::optional<int> port;
    std::string path; // "/a/b", or everything after "scheme:" without an authority
    std::optional<std::string> query; // without "?"
    std::optional<std::string> fragment;

    static std::optional<URL> parse(std::string_view text);

    // `reference` (a link as written in a page: "?page=2", "../up", "//host/x",
    // an absolute URL) made absolute against `base` by the rules of RFC 3986.
    // Blanks at its ends are ignored and bytes that may not stand in a URL
    // (blanks inside, non-ASCII) are escaped first. Nullopt when either is
    // not a URL.
    static std::optional<std::string> resolve(std::string_view base, std::string_view reference);

    // An http or https address with a host.
    bool isWeb() const;
    // The written port, else the scheme's own (80 for http, 443 for https), else 0.
    int effectivePort() const;
    // The host in lower case.
    std::string normalizedHost() const;
    // Same scheme, host (in any case) and effective port.
    bool sameOrigin(const URL& other) const;

    // The non-empty parts of the path, each still percent-escaped.
    std::vector<std::string> pathComponents() const;
    // "scheme://authority/path" without query and fragment.
    std::string withoutQuery() const;
    // The whole URL again.
    std::string string() const;
};

// Percent-escapes `text` for use as one query value or path part: only ASCII
// letters, digits and "-", ".", "_", "~" stay as they are; every other byte of
// the UTF-8 form becomes "%XX" (upper-case hex). Everyone who puts outside
// text into a route URL goes through this.
std::string escapeQueryComponent(std::string_view text);

// Decodes "%XX" sequences; malformed ones stay as they are. "+" is left alone,
// as the platform did.
std::string unescapePercent(std::string_view text);

// "a=1&b=x%20y" as an object of decoded texts, in order. A key without "="
// gets the empty text; a repeated key keeps its last value.
Value parseQuery(std::string_view query);

}
