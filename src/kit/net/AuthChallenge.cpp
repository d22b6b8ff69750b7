/*
 * Turns a 401 reply's WWW-Authenticate header values into one AuthChallenge. A small tokenizer
 * splits each value into offers: a scheme token followed by name=value parameters, of which only
 * the realm is kept. fromReply keeps the first Digest and the first Basic offer across all values
 * and prefers Digest. It then takes the scheme, host, port and path from the request URL.
 */
#include "kit/net/AuthChallenge.h"

#include "kit/base/URL.h"


#include <cctype>
#include <strings.h>

namespace kit {

namespace {

    struct Offer {
        std::string method;
        std::string realm;
    };

    bool isTokenChar(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '!' || c == '#'
            || c == '$' || c == '%' || c == '&' || c == '\'' || c == '*' || c == '+' || c == '^' || c == '`'
            || c == '|' || c == '~';
    }

    void skipSpace(const std::string& s, std::size_t& i)
    {
        // Commas count as space here, so the separators between parameters and between challenges
        // are skipped along with blanks.
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) {
            ++i;
        }
    }

    std::string token(const std::string& s, std::size_t& i)
    {
        std::size_t start = i;
        while (i < s.size() && isTokenChar(s[i])) {
            ++i;
        }
        return s.substr(start, i - start);
    }

    // Reads the challenges of one header value: `scheme param=value, ...`,
    // where a new scheme starts after a comma with a token not followed by "=".
    std::vector<Offer> parse(const std::string& s)
    {
        std::vector<Offer> offers;
        std::size_t i = 0;
        while (i < s.size()) {
            skipSpace(s, i);
            std::string name = token(s, i);
            // A character that is neither space nor token, such as a stray quote, is stepped over
            // so the loop always advances.
            if (name.empty()) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) {
                ++j;
            }
            if (j < s.size() && s[j] == '=') {
                // A parameter of the current challenge.
                i = j + 1;
                while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
                    ++i;
                }
                std::string value;
                if (i < s.size() && s[i] == '"') {
                    ++i;
                    while (i < s.size() && s[i] != '"') {
                        // A backslash escapes the next character, so an escaped quote stays in the
                        // value instead of ending it.
                        if (s[i] == '\\' && i + 1 < s.size()) {
                            ++i;
                        }
                        value.push_back(s[i++]);
                    }
                    ++i;
                } else {
                    value = token(s, i);
                }
                // Parameters before any scheme, and every parameter other than realm, are read and
                // dropped.
                if (!offers.empty() && ::strcasecmp(name.c_str(), "realm") == 0) {
                    offers.back().realm = value;
                }
                continue;
            }
            // A token not followed by = starts a new challenge, and i moves only past its blanks.
            // Example: Basic realm="a", Digest realm="b" gives two offers with realms a and b.
            offers.push_back(Offer { name, {} });
            i = j;
        }
        return offers;
    }

}

std::optional<AuthChallenge> AuthChallenge::fromReply(const std::string& url, const std::vector<std::string>& values)
{
    auto parts = URL::parse(url);
    // A URL without a host has no protection space to name, so no challenge is made.
    if (!parts || !parts->hasAuthority || parts->host.empty()) {
        return std::nullopt;
    }
    std::optional<Offer> basic;
    std::optional<Offer> digest;
    for (const auto& value : values) {
        for (auto& offer : parse(value)) {
            if (::strcasecmp(offer.method.c_str(), "Digest") == 0 && !digest) {
                digest = Offer { "Digest", offer.realm };
            } else if (::strcasecmp(offer.method.c_str(), "Basic") == 0 && !basic) {
                basic = Offer { "Basic", offer.realm };
            }
        }
    }
    const std::optional<Offer>& chosen = digest ? digest : basic;
    if (!chosen) {
        return std::nullopt;
    }
    AuthChallenge challenge;
    challenge.scheme = parts->scheme;
    challenge.host = parts->normalizedHost();
    challenge.port = parts->effectivePort();
    challenge.realm = chosen->realm;
    challenge.method = chosen->method;
    // An empty path counts as the root, so spacePath gives /.
    challenge.path = parts->path.empty() ? "/" : parts->path;
    return challenge;
}

std::string AuthChallenge::spacePath() const
{
    // Example: /docs/a/page.html gives /docs/a/, and a path without any slash gives /.
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "/";
    }
    return path.substr(0, slash + 1);
}

}
