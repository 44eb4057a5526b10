#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::calendar {

// A day of the proleptic Gregorian calendar, as the page writes local dates
// ("YYYY-MM-DD").
struct Date {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..days_in_month

    auto operator<=>(const Date&) const = default;
};

// The days of `month` (1..12) of `year`: 28 to 31.
int days_in_month(int year, int month);

// Days from 1970-01-01 to `date` (negative before it), and the date that
// many days after 1970-01-01.
int64_t days_since_epoch(const Date& date);
Date date_at_days(int64_t days);

// "YYYY-MM-DD" with a real day of a year 1..9999; nothing for anything else
// ("2025-02-29", "2025-2-3", "").
std::optional<Date> parse_date(std::string_view text);

// "YYYY-MM-DD".
std::string format(const Date& date);

// `months` calendar months after (or before, when negative) `date`: the same
// day of the month, or the month's last day when it has fewer days
// (01-31 plus one month is 02-28, or 02-29 in a leap year).
Date add_months(const Date& date, int months);

// `days` days after `date` (before, when negative).
Date add_days(const Date& date, int64_t days);

// Days from `from` to `to`: positive when `to` is later.
int64_t days_between(const Date& from, const Date& to);

}  // namespace kinfolio::calendar
