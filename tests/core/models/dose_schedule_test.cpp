/*
 * Checks how a medication plan and its recorded doses become a dated log of states such as
 * pending, missed, taken and late. Expected instants come from utc(), so they do not lean on the
 * conversions being tested. The state cases build a plan with daily() and hand expect_states a
 * table of recordings and present times for the single dose of one date. Other tests look at which
 * days a plan covers and at reading dates and stamps back. The schedule functions are not passed a
 * zone, so the zone tests create their TimeZone before any scheduled time is resolved.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/dose_schedule.h"
#include "time_zone.h"

namespace kinfolio::testing {
namespace {

using doses::Clock;

// The instant of a UTC "YYYY-MM-DDTHH:MM", worked out without the code under test.
Clock::time_point utc(const std::string& text) {
    // Zeroed fields leave the seconds at 0, and timegm reads the whole as UTC whatever the local
    // zone is. tm counts years from 1900 and months from 0, so "2026-03-08T06:30" gives tm_year
    // 126 and tm_mon 2.
    std::tm fields{};
    fields.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    fields.tm_mday = std::stoi(text.substr(8, 2));
    fields.tm_hour = std::stoi(text.substr(11, 2));
    fields.tm_min = std::stoi(text.substr(14, 2));
    return Clock::from_time_t(timegm(&fields));
}

// Fields left unset keep the Medication defaults, and the log tests count on those meaning a dose
// every day with no stop date. A record belongs to the plan by this id, so recorded() must be
// given the same one.
Medication daily(const std::string& id, const std::string& start, std::vector<std::string> times) {
    Medication plan;
    plan.id = id;
    plan.member_id = "m";
    plan.name = id;
    plan.times = std::move(times);
    plan.start_date = start;
    return plan;
}

// scheduled_at is local text while `at` is a real instant. One stamp fills both closing fields,
// and expect_states looks for it again as the log entry's recorded_at.
DoseRecord recorded(const std::string& plan, const std::string& scheduled_at, const std::string& status,
                    Clock::time_point at) {
    const std::string stamp = doses::utc_stamp(at);
    return DoseRecord{dose_id(plan, scheduled_at), plan, scheduled_at, status, stamp, stamp};
}

struct StateCase {
    const char* name;
    const char* status;       // recorded status, "" when not recorded
    const char* recorded_at;  // UTC
    const char* now;          // UTC
    const char* expected;
};

// The states of one dose given what was recorded and the time now: the
// hour of grace for "taken" and the three hours before "missed", measured in
// real time, across midnight and across both clock changes.
void expect_states(const Medication& plan, const std::string& scheduled_at,
                   const std::vector<StateCase>& cases) {
    // The log is asked for this date alone, so the plan must have exactly one time a day and cover
    // the date; otherwise the size check leaves this helper before log[0] is read.
    const std::string date = scheduled_at.substr(0, 10);
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DoseRecord> records;
        // An empty status means no record, and utc() must then not run, since std::stoi throws on
        // the empty recorded_at.
        if (*c.status != '\0') {
            records.push_back(recorded(plan.id, scheduled_at, c.status, utc(c.recorded_at)));
        }
        const auto log = doses::dose_log({plan}, records, date, date, utc(c.now));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].scheduled_at, scheduled_at);
        EXPECT_EQ(log[0].status, c.expected);
        EXPECT_EQ(log[0].recorded_at, records.empty() ? "" : records[0].recorded_at);
    }
}

TEST(DoseScheduleTest, ADoseJustBeforeMidnightIsJudgedOnTheNextDay) {
    const TimeZone zone("Asia/Shanghai");  // UTC+8, no daylight-saving time
    // The table pins both limits: 18:30 UTC is exactly three hours after 15:30 and already missed,
    // while 16:30 is exactly one hour after and still taken. The recordings at 16:30 and 16:31
    // fall on 11 January local time, yet belong to the dose dated the 10th.
    const Medication plan = daily("p", "2026-01-10", {"23:30"});
    // Due 2026-01-10T23:30 local = 15:30 UTC.
    expect_states(
        plan, "2026-01-10T23:30",
        {
            {"not yet recorded, 2h59 after", "", "", "2026-01-10T18:29", "pending"},
            {"not recorded, 3h after", "", "", "2026-01-10T18:30", "missed"},
            {"taken before its time", "taken", "2026-01-10T15:00", "2026-01-10T18:00", "taken"},
            {"taken at 00:30, one hour after", "taken", "2026-01-10T16:30", "2026-01-11T00:00", "taken"},
            {"taken at 00:31", "taken", "2026-01-10T16:31", "2026-01-11T00:00", "late"},
            {"skipped", "skipped", "2026-01-10T16:00", "2026-01-11T00:00", "skipped"},
        });
    // Each date holds its own dose only.
    const auto next_day = doses::dose_log({plan}, {}, "2026-01-11", "2026-01-11", utc("2026-01-11T02:00"));
    // 02:00 UTC is 10:00 local on the 11th, hours before the dose, so it is pending. The
    // unrecorded dose of the 10th must not spill into this range.
    ASSERT_EQ(next_day.size(), 1u);
    EXPECT_EQ(next_day[0].scheduled_at, "2026-01-11T23:30");
    EXPECT_EQ(next_day[0].status, "pending");
    EXPECT_EQ(doses::dose_log({plan}, {}, "2026-01-09", "2026-01-09", utc("2026-01-11T02:00")).size(), 0u);
}

TEST(DoseScheduleTest, SpringForwardSkipsNoDoseAndCountsNoneTwice) {
    const TimeZone zone("America/New_York");
    // 2026-03-08: 02:00 EST becomes 03:00 EDT; 02:30 does not exist.
    const Medication plan = daily("p", "2026-03-01", {"03:30", "01:30", "02:30"});
    // The plan lists its times as 03:30, 01:30, 02:30, so this also checks that entries come out
    // in time order.
    const auto day = doses::dose_log({plan}, {}, "2026-03-08", "2026-03-08", utc("2026-03-09T00:00"));
    // Three entries are required although two of them share an instant: doses are told apart by
    // their local text, not by the moment they fall due.
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].scheduled_at, "2026-03-08T01:30");
    EXPECT_EQ(day[1].scheduled_at, "2026-03-08T02:30");
    EXPECT_EQ(day[2].scheduled_at, "2026-03-08T03:30");
    // The skipped 02:30 is due when 02:30 standard time would be: 07:30 UTC, which is 03:30 EDT.
    EXPECT_EQ(doses::instant_of("2026-03-08T01:30"), utc("2026-03-08T06:30"));
    EXPECT_EQ(doses::instant_of("2026-03-08T02:30"), utc("2026-03-08T07:30"));
    EXPECT_EQ(doses::instant_of("2026-03-08T03:30"), utc("2026-03-08T07:30"));
    // 01:30 EST (06:30 UTC) taken at 03:15 EDT (07:15 UTC): 45 minutes, though the wall clock moved 1h45.
    expect_states(
        daily("q", "2026-03-01", {"01:30"}), "2026-03-08T01:30",
        {
            {"taken 45 real minutes after", "taken", "2026-03-08T07:15", "2026-03-08T08:00", "taken"},
            {"taken 61 real minutes after", "taken", "2026-03-08T07:31", "2026-03-08T08:00", "late"},
            // 05:30 EDT (09:30 UTC) is 3h after 01:30 EST; the wall clock moved 4h.
            {"3h after in real time", "", "", "2026-03-08T09:30", "missed"},
            {"2h59 after in real time", "", "", "2026-03-08T09:29", "pending"},
        });
}

TEST(DoseScheduleTest, FallBackGivesARepeatedTimeOneDoseAtItsFirstOccurrence) {
    const TimeZone zone("America/New_York");
    // 2026-11-01: 02:00 EDT becomes 01:00 EST; 01:30 happens twice.
    const Medication plan = daily("p", "2026-10-01", {"01:30"});
    const auto day = doses::dose_log({plan}, {}, "2026-11-01", "2026-11-01", utc("2026-11-02T00:00"));
    ASSERT_EQ(day.size(), 1u);
    // The first 01:30 is on daylight time, UTC-4, hence 05:30 UTC; the second, on UTC-5, would be
    // 06:30.
    EXPECT_EQ(doses::instant_of("2026-11-01T01:30"), utc("2026-11-01T05:30"));
    // 00:30 EDT (04:30 UTC) recorded at 01:20 EST (06:20 UTC): 1h50 in real time, 50 minutes on the wall.
    expect_states(daily("q", "2026-10-01", {"00:30"}), "2026-11-01T00:30",
                  {
                      {"recorded 1h50 after", "taken", "2026-11-01T06:20", "2026-11-01T07:00", "late"},
                      {"recorded 55 minutes after", "taken", "2026-11-01T05:25", "2026-11-01T07:00", "taken"},
                  });
    // 23:30 EDT on 10-31 (03:30 UTC); at 01:45 EST (06:45 UTC) 3h15 have passed, 2h15 on the wall.
    expect_states(daily("r", "2026-10-01", {"23:30"}), "2026-10-31T23:30",
                  {
                      {"3h15 after", "", "", "2026-11-01T06:45", "missed"},
                      {"2h45 after", "", "", "2026-11-01T06:15", "pending"},
                  });
}

TEST(DoseScheduleTest, AStoppedPlanHasNoDosesFromItsStopDateAndIsNotCurrent) {
    const TimeZone zone("Asia/Shanghai");
    Medication plan = daily("p", "2026-05-01", {"08:00"});
    plan.stop_date = "2026-05-04";
    const std::vector<DoseRecord> records = {
        recorded("p", "2026-05-02T08:00", "taken", utc("2026-05-02T00:05"))};
    // The range runs past the plan at both ends, which shows that start_date is included and
    // stop_date is not: three doses, 1 to 3 May. The present time is days after the last one, so
    // the two unrecorded doses are missed.
    const auto log = doses::dose_log({plan}, records, "2026-04-28", "2026-05-08", utc("2026-05-08T00:00"));
    std::vector<std::string> listed;
    std::vector<std::string> states;
    for (const DoseLogEntry& entry : log) {
        listed.push_back(entry.scheduled_at);
        states.push_back(entry.status);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"2026-05-01T08:00", "2026-05-02T08:00", "2026-05-03T08:00"}));
    EXPECT_EQ(states, (std::vector<std::string>{"missed", "taken", "missed"}));
    struct CurrentCase {
        const char* today;
        bool current;
    };
    // These days sit around both limits: 30 April is too early, 1 May counts, 3 May is the last
    // current day, and 4 May, the stop date, is already out.
    for (const CurrentCase& c :
         {CurrentCase{"2026-04-30", false}, CurrentCase{"2026-05-01", true}, CurrentCase{"2026-05-03", true},
          CurrentCase{"2026-05-04", false}, CurrentCase{"2026-06-01", false}}) {
        EXPECT_EQ(doses::is_current(plan, c.today), c.current) << c.today;
    }
    plan.stop_date = "";
    EXPECT_TRUE(doses::is_current(plan, "2030-01-01"));
}

TEST(DoseScheduleTest, EveryNDaysAndWeekdaysChooseTheDaysAndAsNeededHasNone) {
    // 2026-06-01 is a Monday.
    struct Case {
        const char* name;
        // Days are counted from start_date: a step of 3 from the 1st gives the 4th, 7th and 10th.
        int64_t every_days;
        // 1 is Monday and 7 is Sunday; an empty list allows every weekday. Both rules must hold at
        // once: a step of 2 gives the odd dates, and of those only the 3rd and 5th are a Wednesday
        // or Friday. The 10th is a Wednesday but falls between steps.
        std::vector<int64_t> weekdays;
        bool as_needed;
        std::vector<std::string> days;  // of 2026-06-01 .. 2026-06-10
    };
    const std::vector<Case> cases = {
        {"daily", 1, {}, false, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}},
        {"every third day", 3, {}, false, {"01", "04", "07", "10"}},
        {"Monday and Friday", 1, {1, 5}, false, {"01", "05", "08"}},
        {"Sunday", 1, {7}, false, {"07"}},
        {"every other day, on weekdays 3 and 5", 2, {3, 5}, false, {"03", "05"}},
        {"as needed", 1, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Medication plan = daily("p", "2026-06-01", {"09:00"});
        plan.every_days = c.every_days;
        plan.weekdays = c.weekdays;
        plan.as_needed = c.as_needed;
        std::vector<std::string> days;
        for (int64_t day = doses::day_number("2026-06-01"); day <= doses::day_number("2026-06-10"); ++day) {
            if (doses::scheduled_on(plan, day)) {
                days.push_back(doses::date_of_day(day).substr(8));
            }
        }
        EXPECT_EQ(days, c.days);
    }
    // A dose of a plan taken as needed is listed when recorded.
    Medication as_needed = daily("n", "2026-06-01", {});
    // The plan has no times either, so the log entry can only come from the record.
    as_needed.as_needed = true;
    const auto log =
        doses::dose_log({as_needed}, {recorded("n", "2026-06-02T13:10", "taken", utc("2026-06-02T05:10"))},
                        "2026-06-01", "2026-06-10", utc("2026-06-11T00:00"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].scheduled_at, "2026-06-02T13:10");
}

TEST(DoseScheduleTest, DatesAndStampsReadBackAsWritten) {
    // The dates include a leap day in a century year divisible by 400, and 1 March 2100, which
    // follows 28 February because 2100 is no leap year.
    for (const char* date : {"1970-01-01", "2000-02-29", "2026-03-08", "2026-12-31", "2100-03-01"}) {
        EXPECT_EQ(doses::date_of_day(doses::day_number(date)), date);
    }
    EXPECT_EQ(doses::weekday_of_day(doses::day_number("2026-03-08")), 7);  // a Sunday
    // Dates before 1970 matter for weekday arithmetic, as the C++ % operator gives negative
    // remainders for negative counts.
    EXPECT_EQ(doses::weekday_of_day(doses::day_number("1969-12-29")), 1);  // a Monday before 1970
    const Clock::time_point instant = utc("2026-11-01T06:20") + std::chrono::milliseconds(345);
    EXPECT_EQ(doses::utc_stamp(instant), "2026-11-01T06:20:00.345Z");
    EXPECT_EQ(doses::instant_of_stamp("2026-11-01T06:20:00.345Z"), instant);
    EXPECT_EQ(doses::instant_of_stamp("2026-11-01 06:20"), std::nullopt);
}

}  // namespace
}  // namespace kinfolio::testing
