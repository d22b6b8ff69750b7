/*
 * Implements URL splitting and query escaping. parse() refuses control characters and input
 * without a scheme, lower-cases the scheme, then peels off the fragment, then the query, then an
 * authority that starts with "//". The other functions work on the parts it produces, or on raw
 * query text.
 */
#include "kit/ui/URLComponents.h"

#include "kit/base/Text.h"

#include <cctype>

namespace kit {

namespace {

// The first scheme character must be a letter; later ones may also be digits, "+", "-" or ".".
bool isSchemeChar(char c, bool first)
{
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
        return true;
    }
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}

std::optional<URLComponents> URLComponents::parse(std::string_view url)
{
    // Control characters never belong in a URL; browsers strip them, which is
    // how "java\tscript:" slips past naive scheme checks. Refuse them instead.
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            return std::nullopt;
        }
    }
    std::size_t colon = url.find(':');
    // Input with no colon, such as "/a/b", is refused, and so is an empty scheme such as ":x".
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(url[i], i == 0)) {
            return std::nullopt;
        }
    }
    URLComponents out;
    out.scheme.reserve(colon);
    for (std::size_t i = 0; i < colon; ++i) {
        out.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    }
    std::string_view rest = url.substr(colon + 1);

    // The fragment is split off first, so "x:a#b?c" has the fragment "b?c" and no query.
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
        rest = rest.substr(2);
        std::size_t slash = rest.find('/');
        out.host = std::string(rest.substr(0, slash));
        out.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    } else {
        out.path = std::string(rest);
    }
    return out;
}

std::vector<std::string> URLComponents::pathComponents() const
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty segments are dropped, so "/a//b/" gives "a" and "b".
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

std::string URLComponents::withoutQuery() const
{
    std::string out = scheme + ":";
    if (hasAuthority) {
        out += "//" + host;
    }
    return out + path;
}

std::string escapeQueryComponent(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // The 0x80 bound keeps only ASCII letters and digits, so a space becomes "%20" and every
        // non-ASCII byte is escaped on its own.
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
        // Needs two characters after the "%", so a trailing "%2" is copied as it stands.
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
    // Empty pairs and pairs with an empty key are skipped: "a=1&&=x&b" gives a = "1" and b = "".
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
