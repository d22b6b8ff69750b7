/*
 * Parses ids for route URLs and accepts only non-negative whole numbers within int. decimalID
 * checks plain digit text. decimalIDIn applies the same range to JSON integers and reals and hands
 * strings on to decimalID.
 */
#include "core/RouteIDs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace cq {

std::optional<int> decimalID(std::string_view text)
{
    // Checking for digits first keeps out "-1", which from_chars would accept, along with "+1", "
    // 1" and "".
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    // Leading zeros pass ("007" gives 7). "2147483648" overflows and from_chars reports
    // result_out_of_range, so it gives nothing.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> decimalIDIn(const kit::Value& value)
{
    if (value.isInt()) {
        const auto number = value.int64Value();
        if (number < 0 || number > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.isReal()) {
        const double number = value.doubleValue();
        // 3.0 gives 3, while 2.5, -1.0 and NaN all give nothing; NaN fails because floor(NaN)
        // never equals NaN.
        if (number < 0 || number > std::numeric_limits<int>::max() || std::floor(number) != number) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.isString()) {
        return decimalID(value.string());
    }
    return std::nullopt;
}

}
