#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/calendar.h"
#include "models/due_records.h"
#include "models/records.h"

namespace kinfolio::due {

// Days ahead within which an item is "due_soon".
inline constexpr int kDueSoonDays = 14;

// The state of an item not done that falls due on `due`, seen on `today`:
// "overdue" before today, "due_soon" from today to 14 days after, "later"
// beyond.
std::string_view state_on(const calendar::Date& due, const calendar::Date& today);

// The key of dose `dose` of `vaccine` in the schedule: "schedule:乙肝:2".
std::string schedule_key(std::string_view vaccine, int dose);

// Whether `key` names a dose of the schedule.
bool is_schedule_key(std::string_view key);

// What a member's due list is made from: the member, all of its records (any
// type, any order), its recurring items and its changes to the schedule.
struct MemberDueSources {
    const FamilyMember& member;
    std::span<const MedicalRecord> records;
    std::span<const RecurringItem> recurring_items;
    std::span<const ScheduleOverride> overrides;
};

// The member's due list on `today`, ordered by due date (the schedule's
// order, then the recurring items', among items of one date).
//
// The schedule (vaccination_schedule.h) is listed for a member with a birth
// date who is younger than kScheduleAgeLimitMonths on `today`: each dose due
// its age in months after the birth date (calendar::add_months). A dose is
// done when one of the member's "vaccine" records names it
// (read_vaccination_title): a record naming its dose number does that dose;
// records of a vaccine without a number do, in date order, the lowest doses
// of that vaccine no numbered record did. A change marks a dose not
// applicable (state "done", not_applicable) or gives it another due date
// (rescheduled).
//
// A recurring item is done by each record of the member, of any type, whose
// title contains the item's title (both folded_title). The latest such record
// is listed as a "done" item; the next time is due `every_months` after it,
// or with `in_month` on the first 1st of that month after it; never done, on
// `start_date` (with `in_month`: the first 1st of that month on or after it).
std::vector<DueItem> due_list(const MemberDueSources& sources, const calendar::Date& today);

}  // namespace kinfolio::due
