/*
 * Turns dates into day counts and back, so that adding days and measuring distances is plain
 * integer arithmetic, while adding months works on the year and month fields. Text comes in
 * through parse_date, which lets only real days pass; the other functions rely on that and check
 * nothing themselves.
 */
#include "models/calendar.h"

#include <cstdio>

namespace kinfolio::calendar {

namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The number held by `digits` (all ASCII digits), or -1.
int number_of(std::string_view digits) {
    // A sign or a space gives -1, which parse_date's lower bounds then refuse. There is no
    // overflow check: callers pass four digits at most.
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` indexes the table directly, so it must already be within 1..12.
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Howard Hinnant's days_from_civil.
int64_t days_since_epoch(const Date& date) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    const int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t month_index = date.month > 2 ? date.month - 3 : date.month + 9;
    // Days before the month, counted from March: April (1) gives 155 / 5 = 31, May (2) gives 308 /
    // 5 = 61.
    const int64_t day_of_year = (153 * month_index + 2) / 5 + date.day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

Date date_at_days(int64_t days) {
    days += 719468;
    // Division truncates toward zero; the shift by 146096 makes it round down for negative counts.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t day_of_era = days - era * 146097;
    // Takes the leap days out before dividing: day 1460, the first leap day of the era, gives
    // (1460 - 1) / 365 = 3 and so stays in year 3 instead of opening year 4.
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_index = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::optional<Date> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const int year = number_of(text.substr(0, 4));
    const int month = number_of(text.substr(5, 2));
    const int day = number_of(text.substr(8, 2));
    // The month is tested before days_in_month is called, since that call needs a valid one.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
        return std::nullopt;
    }
    return Date{year, month, day};
}

std::string format(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

Date add_months(const Date& date, int months) {
    // Months counted from year 0, which must not go negative. 2025-01-31 plus one month: 24301, so
    // year 2025, remainder 1, February, and day 31 is cut to 28.
    const int index = date.year * 12 + (date.month - 1) + months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    const int last = days_in_month(year, month);
    return {year, month, date.day < last ? date.day : last};
}

Date add_days(const Date& date, int64_t days) {
    return date_at_days(days_since_epoch(date) + days);
}

int64_t days_between(const Date& from, const Date& to) {
    return days_since_epoch(to) - days_since_epoch(from);
}

}  // namespace kinfolio::calendar
