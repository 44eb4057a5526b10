#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "models/calendar.h"
#include "models/field_rules.h"
#include "models/record_fields.h"

namespace kinfolio {

// What is due for a member: the records behind it (recurring items and the
// family's changes to the vaccination schedule, stored and backed up) and
// the due list's items (computed, never stored).

// Something a member does again and again: 年度体检 every 12 months, 牙科检查
// every 6 months, 流感疫苗 every autumn. Done when a record of the member
// whose title contains `title` is added (see due/due_list.h).
struct RecurringItem {
    std::string id;
    std::string member_id;
    std::string title;
    int64_t every_months = 12;  // 1..120: due this many months after the last time done
    int64_t in_month = 0;       // 1..12: due every year on the 1st of this month instead; 0: not
    std::string start_date;     // YYYY-MM-DD: the first due date, while never done
    std::string created_at;
    std::string updated_at;

    bool operator==(const RecurringItem&) const = default;
};

// The family's change to one dose of the schedule for one member: not
// applicable, or due on another date. The id is the member's id and the
// item's key joined by "/", made by the core, so a member has at most one
// change per dose.
struct ScheduleOverride {
    std::string id;
    std::string member_id;
    std::string item_key;  // a schedule item's key: "schedule:乙肝:2"
    bool not_applicable = false;
    std::string due_date;  // YYYY-MM-DD, or "" for the schedule's date
    std::string updated_at;

    bool operator==(const ScheduleOverride&) const = default;
};

// One item of a member's due list.
struct DueItem {
    std::string member_id;
    std::string key;  // "schedule:<vaccine>:<dose>", "recurring:<id>" or "recurring:<id>:done"
    std::string title;
    std::string due_date;
    std::string state;      // one of kDueStateWords
    std::string source;     // one of kDueSourceWords
    std::string done_date;  // the date of the record that did it, "" when none
    bool not_applicable = false;
    bool rescheduled = false;  // the due date is the family's, not the schedule's
    std::string recurring_id;  // the recurring item's id, "" for the schedule

    bool operator==(const DueItem&) const = default;
};

namespace rules {

inline constexpr std::array<std::string_view, 4> kDueStateWords = {"done", "due_soon", "overdue", "later"};
inline constexpr ValueList kDueStates{"DueState", kDueStateWords};

inline constexpr std::array<std::string_view, 2> kDueSourceWords = {"schedule", "recurring"};
inline constexpr ValueList kDueSources{"DueSource", kDueSourceWords};

inline constexpr std::array<const ValueList*, 2> kDueValueLists = {&kDueStates, &kDueSources};

inline const char* filled_title(const std::string& value) {
    return value.find_first_not_of(" \t") == std::string::npos ? "名称不能为空" : nullptr;
}

inline const char* months_interval(const int64_t& value) {
    return value >= 1 && value <= 120 ? nullptr : "间隔须为 1 到 120 个月";
}

inline const char* month_of_year_or_none(const int64_t& value) {
    return value >= 0 && value <= 12 ? nullptr : "月份须为 1 到 12，或 0（按间隔）";
}

}  // namespace rules

template <>
struct Description<RecurringItem> {
    static constexpr std::string_view name = "RecurringItem";
    static constexpr std::string_view label = "定期事项";
    static constexpr std::string_view table = "recurring_items";
    static constexpr auto fields = std::make_tuple(
        field("id", &RecurringItem::id, Written::OnCreate),
        field("member_id", &RecurringItem::member_id, Written::OnCreate),
        field("title", &RecurringItem::title, Written::Always, Presence::Required, rules::filled_title),
        field("every_months", &RecurringItem::every_months, Written::Always, Presence::Required,
              rules::months_interval),
        field("in_month", &RecurringItem::in_month, Written::Always, Presence::Required,
              rules::month_of_year_or_none),
        field("start_date", &RecurringItem::start_date, Written::Always, Presence::Required,
              rules::calendar_date),
        field("created_at", &RecurringItem::created_at, Written::OnCreate),
        field("updated_at", &RecurringItem::updated_at));
};

template <>
struct Description<ScheduleOverride> {
    static constexpr std::string_view name = "ScheduleOverride";
    static constexpr std::string_view label = "接种计划调整";
    static constexpr std::string_view table = "schedule_overrides";
    static constexpr auto fields =
        std::make_tuple(field("id", &ScheduleOverride::id, Written::OnCreate),
                        field("member_id", &ScheduleOverride::member_id, Written::OnCreate),
                        field("item_key", &ScheduleOverride::item_key, Written::OnCreate),
                        field("not_applicable", &ScheduleOverride::not_applicable),
                        field("due_date", &ScheduleOverride::due_date, Written::Always, Presence::Required,
                              rules::calendar_date_or_empty),
                        field("updated_at", &ScheduleOverride::updated_at));
};

// Written only (get_due_items' answer).
template <>
struct Description<DueItem> {
    static constexpr std::string_view name = "DueItem";
    static constexpr auto fields = std::make_tuple(
        field("member_id", &DueItem::member_id), field("key", &DueItem::key), field("title", &DueItem::title),
        field("due_date", &DueItem::due_date),
        field("state", &DueItem::state, Written::Always, Presence::Required, rules::kDueStates),
        field("source", &DueItem::source, Written::Always, Presence::Required, rules::kDueSources),
        field("done_date", &DueItem::done_date), field("not_applicable", &DueItem::not_applicable),
        field("rescheduled", &DueItem::rescheduled), field("recurring_id", &DueItem::recurring_id));
};

}  // namespace kinfolio
