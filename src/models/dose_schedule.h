#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/records.h"

namespace kinfolio::doses {

// When a medicine plan's doses fall and what became of each. Dates and
// scheduled times are local wall-clock texts; the process's time zone (TZ)
// turns a scheduled time into an instant, so "an hour late" and "three hours
// without a record" are measured in real time, also across a change to or
// from daylight-saving time. "Now" is always passed in.
//
// A wall-clock time that a spring-forward change skips (02:30 on
// 2026-03-08 in New York) is one dose, due at the instant that time has in
// standard time (03:30 daylight time). A time that a fall-back change
// repeats (01:30 on 2026-11-01 there) is one dose, due at its first
// occurrence.

using Clock = std::chrono::system_clock;

// Days since 1970-01-01 of a valid "YYYY-MM-DD", and back.
int64_t day_number(std::string_view date);
std::string date_of_day(int64_t day);
// 1 (Monday) to 7 (Sunday).
int weekday_of_day(int64_t day);

// The instant of the local wall-clock minute "YYYY-MM-DDTHH:MM" (see above
// for times skipped or repeated by a clock change).
Clock::time_point instant_of(std::string_view local_minute);
// The local date "YYYY-MM-DD" of an instant.
std::string local_date(Clock::time_point instant);

// An instant as "YYYY-MM-DDTHH:MM:SS.sssZ" (UTC), and back; a text that is
// not of that form reads as nothing.
std::string utc_stamp(Clock::time_point instant);
std::optional<Clock::time_point> instant_of_stamp(std::string_view stamp);

// Whether the plan has doses on `day` (a day_number): from its start date,
// before its stop date, on every `every_days`-th day from the start and, when
// weekdays are chosen, on one of them. A plan taken as needed has none.
bool scheduled_on(const Medication& plan, int64_t day);
// Whether `local_minute` is one of the plan's scheduled doses.
bool is_scheduled_dose(const Medication& plan, std::string_view local_minute);
// Started on or before `today` and not stopped by then (stop date "" or after today).
bool is_current(const Medication& plan, std::string_view today);

// The state of one dose due at `due`: from its record when there is one
// ("skipped"; "late" when taken more than an hour after `due`, else
// "taken"), else "missed" once three hours have passed, else "pending".
std::string dose_state(Clock::time_point due, const DoseRecord* record, Clock::time_point now);

// Every dose of `plans` scheduled on the local dates from `from` to `to`
// (both included), and every recorded dose of them in those dates that is
// not scheduled (a plan taken as needed, a schedule changed since), each
// with its state at `now`; ordered by time, then by plan in the order given.
std::vector<DoseLogEntry> dose_log(const std::vector<Medication>& plans,
                                   const std::vector<DoseRecord>& records, std::string_view from,
                                   std::string_view to, Clock::time_point now);

}  // namespace kinfolio::doses
