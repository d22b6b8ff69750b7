/*
 * Converts between day counts and civil dates, where day 0 is 1 January 1970. It also formats a
 * timestamp at a UTC offset as MM/DD/YYYY and parses that same form back. parse trims spaces and
 * tabs and reads a 1–2 digit month and day and a 4-digit year, with slash separators. It then
 * range-checks the date with the leap-year rule. isValidBirthday also requires a year from 1900 up
 * to the given today.
 */
#include "community/BirthdayText.h"

#include "kit/base/Localization.h"
#include "kit/base/WallClock.h"

#include <cmath>
#include <tuple>

namespace cq {

namespace {

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Reads `min` to `max` digits from the front of `text`.
std::optional<int> digits(std::string_view& text, std::size_t min, std::size_t max)
{
    // Text is consumed only on success; at most 4 digits are read, so value cannot overflow.
    std::size_t n = 0;
    int value = 0;
    while (n < text.size() && n < max && text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n < min)
        return std::nullopt;
    text.remove_prefix(n);
    return value;
}

bool separator(std::string_view& text)
{
    if (text.empty() || text.front() != '/')
        return false;
    text.remove_prefix(1);
    return true;
}

}

// Days are counted in 400-year eras of 146097 days, with years that begin
// on 1 March so that the leap day ends a year.
BirthdayText::Date BirthdayText::dateOfDays(long long days)
{
    // Worked example for day 0: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // shiftedMonth 10, giving 1 January 1970.
    days += 719468;
    // Integer division truncates toward zero, so negative counts are shifted first to floor them.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, so January and February are 10 and 11 and belong to the next
    // civil year.
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    Date date;
    date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

long long BirthdayText::daysOf(const Date& date)
{
    // Inverse of dateOfDays: January and February count in the previous March-based year.
    const long long year = date.year - (date.month <= 2 ? 1 : 0);
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long shiftedMonth = date.month > 2 ? date.month - 3 : date.month + 9;
    const long long dayOfYear = (153 * shiftedMonth + 2) / 5 + date.day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::string BirthdayText::format(double seconds, int offsetSeconds)
{
    // One second before the epoch at offset 0 floors to day -1, which is 31 December 1969.
    const double local = std::floor(seconds) + offsetSeconds;
    const auto date = dateOfDays(static_cast<long long>(std::floor(local / 86400.0)));
    return kit::format("%02d/%02d/%04d", { kit::arg(date.month), kit::arg(date.day), kit::arg(date.year) });
}

std::optional<BirthdayText::Date> BirthdayText::parse(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    Date date;
    auto month = digits(text, 1, 2);
    if (!month || !separator(text))
        return std::nullopt;
    auto day = digits(text, 1, 2);
    if (!day || !separator(text))
        return std::nullopt;
    auto year = digits(text, 4, 4);
    // Leftover text fails the parse, so a five-digit year such as 20201 is rejected.
    if (!year || !text.empty())
        return std::nullopt;
    date = { *year, *month, *day };
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > daysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

bool BirthdayText::isValidBirthday(std::string_view text, const Date& today)
{
    auto date = parse(text);
    if (!date || date->year < 1900)
        return false;
    // The comparison is lexicographic, so today itself counts as valid.
    return std::tie(date->year, date->month, date->day) <= std::tie(today.year, today.month, today.day);
}

BirthdayText::Date BirthdayText::today(int offsetSeconds)
{
    const auto now = static_cast<long long>(std::floor(kit::wallClockNow())) + offsetSeconds;
    // Subtracting 86399 makes the truncating division round down for times before the epoch.
    return dateOfDays(now >= 0 ? now / 86400 : (now - 86399) / 86400);
}

}
