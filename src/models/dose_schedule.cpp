/*
 * Works out when the doses of medicine plans fall and what state each is in. dose_log walks the
 * days of a range, asks scheduled_on about each, turns the wall-clock times into instants with
 * instant_of and has dose_state judge them against the records and `now`. Days are handled as day
 * numbers, local times as fixed-width texts whose fields are read by position, and comparisons of
 * lateness as instants. The texts of plans and records must already be well formed; only
 * instant_of_stamp checks its input.
 */
#include "models/dose_schedule.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unordered_map>

#include "models/calendar.h"

namespace kinfolio::doses {
namespace {

// Neither the length nor the characters are checked: the caller must know that `count` digits
// stand at `at`.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t index = at; index < at + count; ++index) {
        value = value * 10 + (text[index] - '0');
    }
    return value;
}

// mktime of the wall-clock fields read with `is_dst`; the instant, and
// whether that instant shows the same wall clock again (the time exists
// with that daylight-saving flag).
std::pair<std::time_t, bool> local_candidate(const std::tm& fields, int is_dst) {
    // mktime normalizes the fields it is given, so it works on a copy and `fields` stays intact
    // for the comparison below.
    std::tm copy = fields;
    copy.tm_isdst = is_dst;
    const std::time_t instant = std::mktime(&copy);
    std::tm shown{};
    localtime_r(&instant, &shown);
    const bool same = shown.tm_year == fields.tm_year && shown.tm_mon == fields.tm_mon &&
                      shown.tm_mday == fields.tm_mday && shown.tm_hour == fields.tm_hour &&
                      shown.tm_min == fields.tm_min;
    return {instant, same};
}

}  // namespace

int64_t day_number(std::string_view date) {
    return calendar::days_since_epoch({digits(date, 0, 4), digits(date, 5, 2), digits(date, 8, 2)});
}

std::string date_of_day(int64_t day) {
    return calendar::format(calendar::date_at_days(day));
}

// The second +7 keeps days before 1970 in range: day -4 gives -1 % 7 = -1, then 6, so 7, a Sunday.
int weekday_of_day(int64_t day) {
    // 1970-01-01 was a Thursday (4).
    const int64_t from_monday = ((day + 3) % 7 + 7) % 7;
    return static_cast<int>(from_monday) + 1;
}

Clock::time_point instant_of(std::string_view local_minute) {
    std::tm fields{};
    fields.tm_year = digits(local_minute, 0, 4) - 1900;
    fields.tm_mon = digits(local_minute, 5, 2) - 1;
    fields.tm_mday = digits(local_minute, 8, 2);
    fields.tm_hour = digits(local_minute, 11, 2);
    fields.tm_min = digits(local_minute, 14, 2);
    // The time is read once with each flag, and the round trip tells which readings really exist.
    // Leaving the choice to mktime (tm_isdst = -1) would not settle which instant a repeated or
    // skipped time gets.
    const auto standard = local_candidate(fields, 0);
    const auto daylight = local_candidate(fields, 1);
    std::time_t chosen = standard.first;  // also a skipped time: read in standard time
    if (standard.second && daylight.second) {
        chosen = std::min(standard.first, daylight.first);  // repeated: the first occurrence
    } else if (daylight.second) {
        chosen = daylight.first;
    }
    return Clock::from_time_t(chosen);
}

std::string local_date(Clock::time_point instant) {
    const std::time_t seconds = Clock::to_time_t(instant);
    std::tm shown{};
    localtime_r(&seconds, &shown);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", shown.tm_year + 1900, shown.tm_mon + 1, shown.tm_mday);
    return text;
}

std::string utc_stamp(Clock::time_point instant) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    // Both divisions round down, so times before 1970 keep non-negative remainders: -1 ms gives
    // second -1, day -1 and 86399 seconds in that day, written as 1969-12-31T23:59:59.999Z.
    const int64_t seconds = milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000;
    const int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t in_day = seconds - day * 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%03dZ", date_of_day(day).c_str(),
                  static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                  static_cast<int>(in_day % 60), static_cast<int>(milliseconds - seconds * 1000));
    return text;
}

std::optional<Clock::time_point> instant_of_stamp(std::string_view stamp) {
    const auto digit_at = [&](std::size_t index) { return stamp[index] >= '0' && stamp[index] <= '9'; };
    // The length is tested first, which makes the fixed positions here and in the loop below valid
    // to read.
    if (stamp.size() != 24 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' || stamp[13] != ':' ||
        stamp[16] != ':' || stamp[19] != '.' || stamp[23] != 'Z') {
        return std::nullopt;
    }
    for (const std::size_t index : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22}) {
        if (!digit_at(index)) {
            return std::nullopt;
        }
    }
    // The stamp is in UTC, where a day has 86400 seconds, so the instant is a plain sum and the
    // process's time zone plays no part.
    const int64_t day = day_number(stamp.substr(0, 10));
    const int64_t seconds = day * 86400 + int64_t{digits(stamp, 11, 2)} * 3600 +
                            int64_t{digits(stamp, 14, 2)} * 60 + digits(stamp, 17, 2);
    return Clock::time_point(std::chrono::milliseconds(seconds * 1000 + digits(stamp, 20, 3)));
}

bool scheduled_on(const Medication& plan, int64_t day) {
    // An interval below 1 is ruled out here because it is the divisor further down.
    if (plan.as_needed || plan.every_days < 1) {
        return false;
    }
    const int64_t start = day_number(plan.start_date);
    // The stop date itself has no doses. Days before the start leave here too, so the remainder
    // below is never taken of a negative number.
    if (day < start || (!plan.stop_date.empty() && day >= day_number(plan.stop_date))) {
        return false;
    }
    // Interval and weekdays must both agree: every 2 days from a Monday with only Monday chosen
    // gives days 0 and 14 but not 7, so every other Monday.
    if ((day - start) % plan.every_days != 0) {
        return false;
    }
    return plan.weekdays.empty() ||
           std::ranges::find(plan.weekdays, static_cast<int64_t>(weekday_of_day(day))) != plan.weekdays.end();
}

bool is_scheduled_dose(const Medication& plan, std::string_view local_minute) {
    // Position 11 is where "HH:MM" starts after the "T"; it is compared as text with the plan's
    // times.
    return scheduled_on(plan, day_number(local_minute.substr(0, 10))) &&
           std::ranges::find(plan.times, local_minute.substr(11)) != plan.times.end();
}

bool is_current(const Medication& plan, std::string_view today) {
    // Zero-padded "YYYY-MM-DD" texts sort in date order, so no parsing is needed. As in
    // scheduled_on, the stop date no longer counts.
    return plan.start_date <= today && (plan.stop_date.empty() || plan.stop_date > today);
}

std::string dose_state(Clock::time_point due, const DoseRecord* record, Clock::time_point now) {
    using std::chrono::hours;
    // A record settles the state whatever the time is now; without one, the state depends on `now`
    // alone.
    if (record != nullptr) {
        if (record->status == "skipped") {
            return "skipped";
        }
        const auto recorded = instant_of_stamp(record->recorded_at);
        // Exactly one hour after `due` is still "taken", as is a dose recorded early. A recorded
        // time that cannot be read also counts as "taken", since no delay can be shown.
        return recorded && *recorded - due > hours(1) ? "late" : "taken";
    }
    // Three hours exactly is already "missed": a dose due at 08:00 is pending at 10:59 and missed
    // at 11:00.
    return now - due >= hours(3) ? "missed" : "pending";
}

std::vector<DoseLogEntry> dose_log(const std::vector<Medication>& plans,
                                   const std::vector<DoseRecord>& records, std::string_view from,
                                   std::string_view to, Clock::time_point now) {
    // The keys are views of the ids inside `records`, valid as long as that vector is unchanged.
    // Of two records with one id, the first is used.
    std::unordered_map<std::string_view, const DoseRecord*> record_of;
    for (const DoseRecord& record : records) {
        record_of.emplace(record.id, &record);
    }
    // The instant and the plan's index are kept beside the entry because the final sort needs them
    // and the entry holds neither.
    struct Due {
        Clock::time_point at;
        std::size_t plan;
        DoseLogEntry entry;
    };
    std::vector<Due> dues;
    const int64_t first = day_number(from);
    const int64_t last = day_number(to);
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const Medication& plan = plans[index];
        const auto add = [&](const std::string& scheduled_at, const DoseRecord* record) {
            const Clock::time_point due = instant_of(scheduled_at);
            dues.push_back({due, index,
                            DoseLogEntry{plan.id, scheduled_at, dose_state(due, record, now),
                                         record != nullptr ? record->recorded_at : ""}});
        };
        for (int64_t day = first; day <= last; ++day) {
            if (!scheduled_on(plan, day)) {
                continue;
            }
            const std::string date = date_of_day(day);
            // Sorted in a copy, as the plan is const. The order matters when two times share an
            // instant: with 02:30 skipped by a clock change, it coincides with 03:30, and the
            // stable sort below then keeps 02:30 first.
            std::vector<std::string> times = plan.times;
            std::ranges::sort(times);
            for (const std::string& time : times) {
                std::string scheduled_at = date;
                scheduled_at += 'T';
                scheduled_at += time;
                const auto found = record_of.find(dose_id(plan.id, scheduled_at));
                add(scheduled_at, found == record_of.end() ? nullptr : found->second);
            }
        }
        // Second pass, for recorded doses the schedule does not yield: after a plan moves from
        // 08:00 to 09:00, the dose recorded at 08:00 still appears. Scheduled ones are left out,
        // since the loop above has added them with their records.
        for (const DoseRecord& record : records) {
            const std::string_view date = std::string_view(record.scheduled_at).substr(0, 10);
            if (record.medication_id == plan.id && date >= from && date <= to &&
                !is_scheduled_dose(plan, record.scheduled_at)) {
                add(record.scheduled_at, &record);
            }
        }
    }
    // Plans were gathered one after another, so their doses must be interleaved by instant here;
    // the plan's index decides between equal instants.
    std::ranges::stable_sort(
        dues, [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.plan < b.plan; });
    std::vector<DoseLogEntry> entries;
    entries.reserve(dues.size());
    for (Due& due : dues) {
        entries.push_back(std::move(due.entry));
    }
    return entries;
}

}  // namespace kinfolio::doses
