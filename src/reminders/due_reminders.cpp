/*
 * Decides which due items deserve a reminder today, which shown ones to keep in mind, and how the
 * notification reads, all without touching storage. An item can be announced on two occasions,
 * ahead of its date and once the date has come, and the id built by reminder_id tells them apart.
 * pending_due_reminders checks those ids against the shown set, and still_remembered adds new ones
 * and reads the date back out of old ones, so the id's format ties the two together.
 */
#include "reminders/due_reminders.h"

#include <algorithm>
#include <optional>

namespace kinfolio::reminders {
namespace {

// These words are part of the remembered ids; with other words, reminders already shown would no
// longer be recognised.
const char* occasion_word(DueOccasion occasion) {
    return occasion == DueOccasion::OnTheDay ? "day" : "week";
}

std::string reminder_id(const std::string& member_id, const std::string& key, const std::string& due_date,
                        DueOccasion occasion) {
    return member_id + "|" + key + "|" + due_date + "|" + occasion_word(occasion);
}

// The latest occasion of an item due on `due` that has come on `today`.
std::optional<DueOccasion> occasion_on(const calendar::Date& due, const calendar::Date& today) {
    // Positive while the date is ahead, negative once it has passed: due on the 13th, seen on the
    // 10th, gives 3.
    const int64_t days_until = calendar::days_between(today, due);
    if (days_until < -kDaysLate)
        return std::nullopt;
    if (days_until <= 0)
        return DueOccasion::OnTheDay;
    if (days_until <= kDaysAhead)
        return DueOccasion::WeekBefore;
    return std::nullopt;
}

// The due date in a reminder's id ("member|key|date|occasion").
std::optional<calendar::Date> due_date_of(const std::string& id) {
    const auto last = id.rfind('|');
    // A bar at position 0 has nothing before it, and last - 1 would wrap round to a search of the
    // whole string.
    if (last == std::string::npos || last == 0)
        return std::nullopt;
    // Searching from the right finds the date even if the member or key contains a bar. In
    // "m|k|2024-05-01|day" the bars are at 14 and 3, which leaves the 10 characters from 4.
    const auto before = id.rfind('|', last - 1);
    if (before == std::string::npos)
        return std::nullopt;
    return calendar::parse_date(std::string_view(id).substr(before + 1, last - before - 1));
}

std::string when_word(const DueItem& item, const calendar::Date& today) {
    const auto due = calendar::parse_date(item.due_date);
    // A date that cannot be read is worded as still to come.
    if (!due || *due > today)
        return "即将到期";
    return *due == today ? "今天到期" : "已到期";
}

std::string kind_word(const DueItem& item) {
    return item.source == "schedule" ? "接种" : "定期事项";
}

}  // namespace

std::string DueReminder::id() const {
    return reminder_id(item.member_id, item.key, item.due_date, occasion);
}

std::vector<DueReminder> pending_due_reminders(std::span<const MemberDueItems> members,
                                               const calendar::Date& today,
                                               const std::set<std::string>& shown) {
    std::vector<DueReminder> pending;
    for (const MemberDueItems& member : members) {
        for (const DueItem& item : member.items) {
            if (item.state == "done" || item.not_applicable)
                continue;
            const auto due = calendar::parse_date(item.due_date);
            if (!due)
                continue;
            const auto occasion = occasion_on(*due, today);
            if (!occasion)
                continue;
            const auto seen = [&](DueOccasion at) {
                return shown.contains(reminder_id(item.member_id, item.key, item.due_date, at));
            };
            // Once the reminder for the day itself was shown, the item stays quiet for good. The
            // earlier one silences only itself, so the day's reminder still follows.
            if (seen(DueOccasion::OnTheDay) || (*occasion == DueOccasion::WeekBefore && seen(*occasion)))
                continue;
            pending.push_back({.member_name = member.member_name, .item = item, .occasion = *occasion});
        }
    }
    return pending;
}

std::vector<std::string> still_remembered(const std::set<std::string>& shown,
                                          std::span<const DueReminder> added, const calendar::Date& today) {
    std::set<std::string> kept;
    // The same bound as in occasion_on: an item exactly kDaysLate days late can still be pending,
    // so its id is kept, and a day later it is dropped.
    const calendar::Date oldest = calendar::add_days(today, -kDaysLate);
    for (const std::string& id : shown) {
        const auto due = due_date_of(id);
        // Ids whose date cannot be read are forgotten too, so they do not pile up.
        if (due && *due >= oldest)
            kept.insert(id);
    }
    for (const DueReminder& reminder : added)
        kept.insert(reminder.id());
    // The set has merged duplicates, and the ids come out sorted.
    return {kept.begin(), kept.end()};
}

NotificationText due_reminder_text(std::span<const DueReminder> reminders, const calendar::Date& today,
                                   bool show_titles) {
    NotificationText text;
    if (reminders.size() == 1) {
        const DueItem& item = reminders.front().item;
        text.summary = reminders.front().member_name + " 的" + kind_word(item) + when_word(item, today);
        // With titles hidden, a single reminder has no body; the summary still names the member
        // and the kind of item.
        if (show_titles)
            text.body = item.title + "（" + item.due_date + "）";
        return text;
    }
    text.summary = "有 " + std::to_string(reminders.size()) + " 项待办到期提醒";
    for (const DueReminder& reminder : reminders) {
        // The break goes in front of every line but the first, so the body does not end in an
        // empty line.
        if (!text.body.empty())
            text.body += "\n";
        text.body += reminder.member_name + " ";
        if (show_titles)
            text.body += reminder.item.title + " ";
        text.body += reminder.item.due_date + " " + when_word(reminder.item, today);
    }
    return text;
}

}  // namespace kinfolio::reminders
