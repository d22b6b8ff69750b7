/*
 * Parses URL text by hand into scheme, user info, host, port, path, query and fragment, and
 * rebuilds text from those fields. Relative references are resolved by libxml2's xmlBuildURI, with
 * parse checking the base before and the result after. The free functions percent-escape and
 * unescape query text and turn a query string into a Value object of strings.
 */
#include "kit/base/URL.h"

#include "kit/base/Text.h"

#include <cctype>
#include <memory>

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

namespace kit {

namespace {

    bool isSchemeChar(char c, bool first)
    {
        auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            return true;
        }
        return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
    }

    bool hasControlCharacter(std::string_view text)
    {
        for (char c : text) {
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7f) {
                return true;
            }
        }
        return false;
    }

    // Splits "userinfo@host:port" into `url`; false when the port is not a number.
    bool splitAuthority(std::string_view authority, URL& url)
    {
        // The last '@' ends the user info, so an '@' inside the user info stays there.
        if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            url.userInfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::size_t hostEnd = authority.size();
        // A bracketed IPv6 host runs to ']' and keeps its brackets; otherwise the last ':' starts
        // the port. Example: "[::1]:8080" gives host "[::1]" and port 8080.
        if (authority.starts_with('[')) {
            hostEnd = authority.find(']');
            if (hostEnd == std::string_view::npos) {
                return false;
            }
            ++hostEnd;
        } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
            hostEnd = colon;
        }
        url.host = std::string(authority.substr(0, hostEnd));
        std::string_view rest = authority.substr(hostEnd);
        if (rest.empty()) {
            return true;
        }
        if (rest.front() != ':') {
            return false;
        }
        rest.remove_prefix(1);
        // A bare trailing ':' is accepted and leaves the port unset.
        if (rest.empty()) {
            return true;
        }
        int port = 0;
        for (char c : rest) {
            // Checking before each digit keeps the running value below 655360, so it cannot
            // overflow an int; the check after the loop catches the last digit.
            if (c < '0' || c > '9' || port > 65535) {
                return false;
            }
            port = port * 10 + (c - '0');
        }
        if (port > 65535) {
            return false;
        }
        url.port = port;
        return true;
    }

    // Escapes what libxml2 refuses in a reference and browsers escape before
    // following a link: blanks, quotes, angle brackets and non-ASCII bytes.
    std::string escapeForReference(std::string_view text)
    {
        static constexpr char hex[] = "0123456789ABCDEF";
        static constexpr std::string_view refused = " \"<>\\^`{|}";
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            auto u = static_cast<unsigned char>(c);
            // Example: a space becomes "%20" and the byte 0xC3 becomes "%C3"; '%' itself is kept,
            // so existing escapes pass through unchanged.
            if (u >= 0x80 || u < 0x20 || u == 0x7f || refused.find(c) != std::string_view::npos) {
                out += '%';
                out += hex[u >> 4];
                out += hex[u & 0x0f];
            } else {
                out += c;
            }
        }
        return out;
    }

    struct XmlFree {
        void operator()(xmlChar* text) const { xmlFree(text); }
    };

}

std::optional<URL> URL::parse(std::string_view text)
{
    // Control characters never belong in a URL; browsers strip them, which is
    // how "java\tscript:" slips past naive scheme checks. Refuse them instead.
    if (hasControlCharacter(text)) {
        return std::nullopt;
    }
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    // Every character before the first ':' must be a scheme character, so text such as "a/b:c" or
    // "1x:y" is not a URL.
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(text[i], i == 0)) {
            return std::nullopt;
        }
    }
    URL out;
    out.scheme = asciiLowercase(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment is split off before the query, so a '?' after '#' stays in the fragment.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        out.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (std::size_t q = rest.find('?'); q != std::string_view::npos) {
        out.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    if (rest.starts_with("//")) {
        out.hasAuthority = true;
        rest.remove_prefix(2);
        // The authority ends at the first '/'; without one, the whole rest is authority and the
        // path is empty.
        const std::size_t slash = rest.find('/');
        if (!splitAuthority(rest.substr(0, slash), out)) {
            return std::nullopt;
        }
        out.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    } else {
        out.path = std::string(rest);
    }
    return out;
}

std::optional<std::string> URL::resolve(std::string_view base, std::string_view reference)
{
    if (!parse(base)) {
        return std::nullopt;
    }
    // Surrounding whitespace, newlines included, is trimmed, and the remaining refused bytes are
    // percent-escaped so that xmlBuildURI accepts what a browser would follow.
    const std::string ref = escapeForReference(trim(reference, kWhitespace));
    const std::string baseText(base);
    std::unique_ptr<xmlChar, XmlFree> built(
        xmlBuildURI(reinterpret_cast<const xmlChar*>(ref.c_str()), reinterpret_cast<const xmlChar*>(baseText.c_str())));
    if (!built) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<const char*>(built.get()));
    // The resolved text is parsed again, so the result obeys the same scheme and port rules as
    // parse.
    if (!parse(out)) {
        return std::nullopt;
    }
    return out;
}

bool URL::isWeb() const
{
    return (scheme == "http" || scheme == "https") && hasAuthority && !host.empty();
}

int URL::effectivePort() const
{
    if (port) {
        return *port;
    }
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    return 0;
}

std::string URL::normalizedHost() const
{
    return asciiLowercase(host);
}

bool URL::sameOrigin(const URL& other) const
{
    return scheme == other.scheme && normalizedHost() == other.normalizedHost() && effectivePort() == other.effectivePort();
}

std::vector<std::string> URL::pathComponents() const
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty segments are skipped, so "/a//b/" gives ["a", "b"] and an empty path gives none; `<=`
    // lets the segment after the final '/' be read.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string URL::withoutQuery() const
{
    std::string out = scheme + ":";
    if (hasAuthority) {
        out += "//";
        if (!userInfo.empty()) {
            out += userInfo + "@";
        }
        out += host;
        if (port) {
            out += ":" + std::to_string(*port);
        }
    }
    return out + path;
}

std::string URL::string() const
{
    std::string out = withoutQuery();
    if (query) {
        out += "?" + *query;
    }
    if (fragment) {
        out += "#" + *fragment;
    }
    return out;
}

std::string escapeQueryComponent(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // The byte test limits isalnum to ASCII; every other byte except - . _ ~ is
        // percent-encoded in upper-case hex, so a space becomes "%20".
        if (std::isalnum(u) && u < 0x80) {
            out += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0f];
        }
    }
    return out;
}

std::string unescapePercent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two hex digits after it; otherwise it and the bytes after it are copied
        // unchanged. A '+' is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigitValue(text[i + 1]);
            int lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Value parseQuery(std::string_view query)
{
    Value out = Value::object();
    std::size_t start = 0;
    // Pairs are split on '&'; empty pairs and pairs whose unescaped key is empty are dropped, and
    // a pair without '=' gets an empty string. Example: "a=1&&b" gives a to "1" and b to "".
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) {
            end = query.size();
        }
        std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            std::string key = unescapePercent(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? std::string() : unescapePercent(pair.substr(eq + 1));
            if (!key.empty()) {
                out.set(std::move(key), Value(std::move(value)));
            }
        }
        start = end + 1;
    }
    return out;
}

}
