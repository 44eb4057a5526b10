/*
 * Checks the calendar's date arithmetic and its text form. Dates go in through parse_date() and
 * results come back through format() or as day counts, so the expectations can be written as plain
 * YYYY-MM-DD text and a parsing error would also upset the arithmetic tests.
 */
#include "models/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace kinfolio::calendar {
namespace {

// An unreadable date is recorded as a failure and the test goes on with a default Date; the ASSERT
// macros need a function returning void.
Date date(const std::string& text) {
    const auto parsed = parse_date(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Date{});
}

// Month steps keep the day of the month, clamped to the end of a shorter month.
TEST(CalendarTest, AddMonthsKeepsTheDayOrClampsToTheMonthsEnd) {
    const struct {
        const char* from;
        // May be negative or more than a year: 18 months from 2025-08-31 land in February 2027 and
        // clamp to the 28th.
        int months;
        const char* expected;
    } cases[] = {
        {"2024-01-31", 1, "2024-02-29"},  // leap year
        {"2025-01-31", 1, "2025-02-28"},  {"2025-03-31", 1, "2025-04-30"},  {"2025-01-15", 1, "2025-02-15"},
        {"2025-11-30", 3, "2026-02-28"},   // across the year's end
        {"2024-02-29", 12, "2025-02-28"},  // a leap day a year on
        {"2024-02-29", 48, "2028-02-29"}, {"2025-06-10", 0, "2025-06-10"},  {"2025-03-31", -1, "2025-02-28"},
        {"2025-01-10", -2, "2024-11-10"}, {"2025-07-31", 18, "2027-01-31"}, {"2025-08-31", 18, "2027-02-28"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(add_months(date(c.from), c.months)), c.expected) << c.from << " + " << c.months;
    }
}

TEST(CalendarTest, ParsesOnlyRealDaysInTheFixedForm) {
    for (const char* good : {"2024-02-29", "0001-01-01", "9999-12-31", "2025-12-31"}) {
        ASSERT_TRUE(parse_date(good).has_value()) << good;
        // Formatting what was parsed must give back the same text, leading zeros included.
        EXPECT_EQ(format(*parse_date(good)), good);
    }
    for (const char* bad : {"", "2025-02-29", "2025-13-01", "2025-00-10", "2025-04-31", "2025-4-01",
                            "2025/04/01", "2025-04-01T00:00", "０２５-04-01", "abcd-ef-gh", "0000-01-01"}) {
        EXPECT_FALSE(parse_date(bad).has_value()) << bad;
    }
}

TEST(CalendarTest, CountsAndStepsDaysAcrossMonthsAndLeapYears) {
    // 2024 has a 29 February between the two dates; 2025, on the next line, does not.
    EXPECT_EQ(days_between(date("2024-02-28"), date("2024-03-01")), 2);
    EXPECT_EQ(days_between(date("2025-02-28"), date("2025-03-01")), 1);
    EXPECT_EQ(days_between(date("2025-01-01"), date("2026-01-01")), 365);
    EXPECT_EQ(days_between(date("2024-01-01"), date("2025-01-01")), 366);
    EXPECT_EQ(days_between(date("2025-03-01"), date("2025-02-28")), -1);
    EXPECT_EQ(format(add_days(date("2024-12-25"), 14)), "2025-01-08");
    EXPECT_EQ(format(add_days(date("2024-03-01"), -1)), "2024-02-29");
    // Crosses the start of 1970, so day numbers counted from there must also work below zero.
    EXPECT_EQ(format(add_days(date("1969-12-31"), 1)), "1970-01-01");
}

}  // namespace
}  // namespace kinfolio::calendar
