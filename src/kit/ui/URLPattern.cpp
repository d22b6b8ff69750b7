/*
 * Parses a route pattern into a scheme, a host and literal path parts, with an optional trailing
 * parameter part, and tests URLs against it. "*" skips parsing and matches every URL. Otherwise
 * match() requires an equal scheme and host, the exact number of parts and each literal part. It
 * then returns the extra part percent-decoded, or an empty string.
 */
#include "kit/ui/URLPattern.h"

#include "kit/base/URL.h"

namespace kit {

std::optional<URLPattern> URLPattern::parse(std::string_view pattern)
{
    URLPattern out;
    out.text_ = std::string(pattern);
    if (pattern == "*") {
        out.kind_ = Kind::CatchAll;
        return out;
    }
    auto url = URL::parse(pattern);
    if (!url || !url->hasAuthority || url->host.empty()) {
        return std::nullopt;
    }
    out.scheme_ = url->scheme;
    out.host_ = url->host;
    out.parts_ = url->pathComponents();
    if (!out.parts_.empty()) {
        const std::string& last = out.parts_.back();
        // Only the last part may be a parameter: "(initWithThreadID:)" gives that name and is
        // dropped from the literal parts, while "()" gives an empty name.
        if (last.size() >= 2 && last.front() == '(' && last.back() == ')') {
            out.kind_ = Kind::Parameter;
            out.parameterName_ = last.substr(1, last.size() - 2);
            out.parts_.pop_back();
        }
    }
    return out;
}

std::optional<std::string> URLPattern::match(const URL& url) const
{
    if (kind_ == Kind::CatchAll) {
        return std::string();
    }
    if (!url.hasAuthority || url.scheme != scheme_ || url.host != host_) {
        return std::nullopt;
    }
    std::vector<std::string> parts = url.pathComponents();
    std::size_t expected = parts_.size() + (kind_ == Kind::Parameter ? 1 : 0);
    if (parts.size() != expected) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (parts[i] != parts_[i]) {
            return std::nullopt;
        }
    }
    if (kind_ == Kind::Parameter) {
        return unescapePercent(parts.back());
    }
    return std::string();
}

}
