#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cq {

// Birthdays as the registration sends them: "MM/dd/yyyy".
class BirthdayText {
public:
    struct Date {
        int year = 0;
        int month = 0;
        int day = 0;
    };

    // The calendar date of a moment (seconds since 1970, UTC) in a zone
    // `offsetSeconds` east of GMT, as "MM/dd/yyyy".
    static std::string format(double seconds, int offsetSeconds);
    // A typed date: month and day of one or two digits, a four-digit year,
    // separated by "/", naming a day that exists; white space around it is
    // allowed. Nothing for anything else.
    static std::optional<Date> parse(std::string_view text);
    // Parses and checks that the day lies between 1 January 1900 and `today`.
    static bool isValidBirthday(std::string_view text, const Date& today);
    // Today in a zone `offsetSeconds` east of GMT, by the wall clock.
    static Date today(int offsetSeconds);

    static Date dateOfDays(long long daysSince1970);
    static long long daysOf(const Date& date);
};

}
