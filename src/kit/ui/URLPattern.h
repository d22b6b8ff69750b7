#pragma once

#include "kit/base/URL.h"


#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// One route pattern of the navigator's URL map:
// - "*", the catch-all;
// - a literal, "lk://profile" or "lk://loginView/modal";
// - a literal with a parameter as its last path part,
//   "lk://threadTableView/(initWithThreadID:)", which matches exactly one more
//   non-empty path part and hands it over, percent-decoded.
// A trailing "?" ("lk://search/detail?") only says that the route takes a
// query, which every route does.
class URLPattern {
public:
    enum class Kind { CatchAll, Parameter, Literal };

    static std::optional<URLPattern> parse(std::string_view pattern);

    const std::string& text() const { return text_; }
    Kind kind() const { return kind_; }
    // The name between the brackets, "initWithThreadID:"; empty without one.
    const std::string& parameterName() const { return parameterName_; }

    // The argument (empty for a literal or the catch-all) when `url` matches.
    std::optional<std::string> match(const URL& url) const;

    // Literal beats parameter beats catch-all.
    int precedence() const { return static_cast<int>(kind_); }

private:
    std::string text_;
    Kind kind_ = Kind::Literal;
    std::string scheme_;
    std::string host_;
    std::vector<std::string> parts_;
    std::string parameterName_;
};

}
