/*
 * Builds one member's list of due items from two sources: the vaccination schedule, counted from
 * the birth date, and the member's recurring items, counted from the last matching record or a
 * start date. due_list passes one vector through add_schedule and add_recurring, which append to
 * it, and then sorts it. What has been done is worked out anew on each call from the titles and
 * dates of the member's records.
 */
#include "due/due_list.h"

#include <algorithm>
#include <map>
#include <utility>

#include "due/vaccination_schedule.h"
#include "due/vaccination_title.h"

namespace kinfolio::due {

namespace {

constexpr std::string_view kSchedulePrefix = "schedule:";

// How many doses the schedule gives of `vaccine`.
int dose_count(std::string_view vaccine) {
    // A vaccine with no row in the schedule counts 0, so doses_given lets its records fill no
    // dose.
    return static_cast<int>(std::ranges::count(kSchedule, vaccine, &ScheduledDose::vaccine));
}

// "乙肝疫苗 第1剂", "卡介苗".
std::string dose_title(const ScheduledDose& dose) {
    std::string title(dose.vaccine);
    // A name that already ends in 苗 stays as it is, so 卡介苗 does not become 卡介苗疫苗.
    if (!title.ends_with("苗")) {
        title += "疫苗";
    }
    if (dose_count(dose.vaccine) > 1) {
        title += " 第" + std::to_string(dose.dose) + "剂";
    }
    return title;
}

// The date each (vaccine, dose) was given, from the member's vaccine records.
std::map<std::pair<std::string_view, int>, std::string> doses_given(std::span<const MedicalRecord> records) {
    std::vector<const MedicalRecord*> in_date_order;
    for (const MedicalRecord& record : records) {
        if (record.record_type == "vaccine" && calendar::parse_date(record.date)) {
            in_date_order.push_back(&record);
        }
    }
    // Oldest first, so that try_emplace below keeps the earliest record when two claim the same
    // dose.
    std::ranges::stable_sort(in_date_order, {}, [](const MedicalRecord* record) { return record->date; });
    std::map<std::pair<std::string_view, int>, std::string> given;
    std::vector<std::pair<std::string_view, const MedicalRecord*>> unnumbered;
    for (const MedicalRecord* record : in_date_order) {
        const auto read = read_vaccination_title(record->title);
        if (!read) {
            continue;
        }
        // A number above the schedule's count matches neither branch: with three doses scheduled,
        // a record of dose 4 is dropped.
        if (read->dose && *read->dose <= dose_count(read->vaccine)) {
            given.try_emplace({read->vaccine, *read->dose}, record->date);
        } else if (!read->dose) {
            unnumbered.emplace_back(read->vaccine, record);
        }
    }
    // Unnumbered records wait until every numbered one has its place, then each takes the lowest
    // free dose. With three doses and a record numbered 1, two unnumbered records become doses 2
    // and 3, even if they are dated before dose 1; another one finds no free dose and is dropped.
    for (const auto& [vaccine, record] : unnumbered) {
        for (int dose = 1; dose <= dose_count(vaccine); ++dose) {
            if (given.try_emplace({vaccine, dose}, record->date).second) {
                break;
            }
        }
    }
    return given;
}

// Points into `overrides`, or is null when none has the key; the first of several with the same
// key wins.
const ScheduleOverride* override_of(std::span<const ScheduleOverride> overrides, std::string_view key) {
    const auto found = std::ranges::find(overrides, key, &ScheduleOverride::item_key);
    return found == overrides.end() ? nullptr : &*found;
}

void add_schedule(const MemberDueSources& sources, const calendar::Date& today, std::vector<DueItem>& items) {
    const auto birth = calendar::parse_date(sources.member.birth_date);
    // From the very day the age limit is reached the whole schedule is left out, doses already
    // given included.
    if (!birth || calendar::add_months(*birth, kScheduleAgeLimitMonths) <= today) {
        return;
    }
    const auto given = doses_given(sources.records);
    for (const ScheduledDose& dose : kSchedule) {
        DueItem item{.member_id = sources.member.id,
                     .key = schedule_key(dose.vaccine, dose.dose),
                     .title = dose_title(dose),
                     .due_date = {},
                     .state = {},
                     .source = "schedule",
                     .done_date = {},
                     .recurring_id = {}};
        calendar::Date due = calendar::add_months(*birth, dose.age_months);
        if (const ScheduleOverride* change = override_of(sources.overrides, item.key)) {
            item.not_applicable = change->not_applicable;
            // A date that does not parse leaves the one computed from the birth date.
            if (const auto moved = calendar::parse_date(change->due_date)) {
                due = *moved;
                item.rescheduled = true;
            }
        }
        item.due_date = calendar::format(due);
        // A recorded dose takes precedence over not_applicable. Both give "done", but only a
        // recorded dose has a done_date.
        if (const auto found = given.find({dose.vaccine, dose.dose}); found != given.end()) {
            item.done_date = found->second;
            item.state = "done";
        } else {
            item.state = item.not_applicable ? "done" : std::string(state_on(due, today));
        }
        items.push_back(std::move(item));
    }
}

// The first 1st of `month` on or after `from` (strictly after, when `after`).
calendar::Date first_of_month_from(int month, const calendar::Date& from, bool after) {
    // For month 9, a `from` of 2024-03-10 gives 2024-09-01 and 2024-09-15 gives 2025-09-01;
    // 2024-09-01 gives itself, or 2025-09-01 when `after` is set.
    calendar::Date candidate{from.year, month, 1};
    if (candidate < from || (after && candidate == from)) {
        candidate.year += 1;
    }
    return candidate;
}

void add_recurring(const MemberDueSources& sources, const RecurringItem& recurring,
                   const calendar::Date& today, std::vector<DueItem>& items) {
    const std::string wanted = folded_title(recurring.title);
    const MedicalRecord* last = nullptr;
    calendar::Date done;
    for (const MedicalRecord& record : sources.records) {
        const auto date = calendar::parse_date(record.date);
        // Records of any type match when their folded title contains the wanted one. An empty
        // wanted title would be found in every record, hence the check.
        if (date && !wanted.empty() && folded_title(record.title).find(wanted) != std::string::npos &&
            (last == nullptr || *date > done)) {
            last = &record;
            done = *date;
        }
    }
    const std::string item_key = "recurring:" + recurring.id;
    const int month = static_cast<int>(recurring.in_month);
    calendar::Date next;
    // A match yields two items, the finished occurrence and the next one; the ":done" suffix keeps
    // their keys apart.
    if (last != nullptr) {
        items.push_back({.member_id = sources.member.id,
                         .key = item_key + ":done",
                         .title = recurring.title,
                         .due_date = last->date,
                         .state = "done",
                         .source = "recurring",
                         .done_date = last->date,
                         .recurring_id = recurring.id});
        // A month from 1 to 12 takes precedence over the interval. Done on 2024-09-01 with month
        // 9, the next is 2025-09-01, not the same day again.
        next = month >= 1 && month <= 12
                   ? first_of_month_from(month, done, true)
                   : calendar::add_months(done, static_cast<int>(recurring.every_months));
    } else {
        const auto start = calendar::parse_date(recurring.start_date);
        // Never done and without a readable start date, the item has nothing to count from and is
        // not listed.
        if (!start) {
            return;
        }
        next = month >= 1 && month <= 12 ? first_of_month_from(month, *start, false) : *start;
    }
    items.push_back({.member_id = sources.member.id,
                     .key = item_key,
                     .title = recurring.title,
                     .due_date = calendar::format(next),
                     .state = std::string(state_on(next, today)),
                     .source = "recurring",
                     .done_date = {},
                     .recurring_id = recurring.id});
}

}  // namespace

std::string_view state_on(const calendar::Date& due, const calendar::Date& today) {
    // Negative once `due` has passed; due today is 0 and so "due_soon", as is the last day of the
    // kDueSoonDays window.
    const int64_t days = calendar::days_between(today, due);
    if (days < 0) {
        return "overdue";
    }
    return days <= kDueSoonDays ? "due_soon" : "later";
}

std::string schedule_key(std::string_view vaccine, int dose) {
    // Overrides are found by this exact text, so a change of format would leave existing ones
    // unmatched.
    return std::string(kSchedulePrefix) + std::string(vaccine) + ":" + std::to_string(dose);
}

bool is_schedule_key(std::string_view key) {
    // Compares with the key of each scheduled dose instead of parsing, so the right prefix with an
    // unknown vaccine or dose is refused.
    return std::ranges::any_of(
        kSchedule, [&](const ScheduledDose& dose) { return schedule_key(dose.vaccine, dose.dose) == key; });
}

std::vector<DueItem> due_list(const MemberDueSources& sources, const calendar::Date& today) {
    std::vector<DueItem> items;
    add_schedule(sources, today, items);
    for (const RecurringItem& recurring : sources.recurring_items) {
        add_recurring(sources, recurring, today, items);
    }
    // Items with equal dates keep the order they were added in: schedule first, then recurring
    // items as the sources list them.
    std::ranges::stable_sort(items, {}, &DueItem::due_date);
    return items;
}

}  // namespace kinfolio::due
