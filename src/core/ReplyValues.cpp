/*
 * Checks values taken from a plug-in's reply with stateless static functions. A JSON integer, a
 * whole real or a signed decimal text becomes an int when it fits. An address is accepted when it
 * is a web address or a bundle picture address, and text when it holds more than white space.
 * isImageAddress tries isWebAddress first and parses the address a second time only when that
 * fails.
 */
#include "core/ReplyValues.h"

#include "kit/base/Text.h"
#include "kit/base/URL.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cq {

std::optional<int> ReplyValues::integerID(const kit::Value& value)
{
    if (value.isInt()) {
        const auto v = value.int64Value();
        // The 64-bit value is range-checked before narrowing, so 2147483648 gives nothing instead
        // of a wrapped int.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.isReal()) {
        const double d = value.doubleValue();
        // 3.0 passes as 3 and 2.5 fails the trunc test. NaN also fails because NaN never equals
        // itself, and an infinity fails the range test.
        if (std::trunc(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(d);
    }
    if (!value.isString())
        return std::nullopt;
    std::string_view text = value.string();
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty())
        return std::nullopt;
    // The loop lets nothing but digits follow the optional "-", so "+5", " 5" and "--5" are
    // refused; a lone "-" was already refused by the empty check.
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    int result = 0;
    // from_chars reads the sign itself and reports result_out_of_range for "2147483648" or
    // "-2147483649", so a text just outside int fails here.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return result;
}

bool ReplyValues::isWebAddress(std::string_view url)
{
    auto parts = kit::URL::parse(url);
    return parts && parts->isWeb();
}

bool ReplyValues::isImageAddress(std::string_view url)
{
    if (isWebAddress(url))
        return true;
    auto parts = kit::URL::parse(url);
    return parts && parts->scheme == "bundle" && parts->hasAuthority && !parts->host.empty();
}

bool ReplyValues::hasText(std::string_view text)
{
    return !kit::trim(text, kit::kWhitespace).empty();
}

}
