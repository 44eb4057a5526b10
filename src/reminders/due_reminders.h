#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "models/calendar.h"
#include "models/due_records.h"
#include "reminders/reminder_text.h"

namespace kinfolio::reminders {

// When an item of the due list is reminded of.
enum class DueOccasion {
    WeekBefore,  // kDaysAhead days before its due date
    OnTheDay,    // on its due date
};

// Days before the due date of the first reminder.
inline constexpr int kDaysAhead = 7;
// Days after the due date within which an on-the-day reminder not shown
// yet (the computer was off that day) is still shown; an item overdue longer
// is only listed (the due list says it is overdue).
inline constexpr int kDaysLate = 7;

// One reminder of one item of a member's due list.
struct DueReminder {
    std::string member_name;
    DueItem item;
    DueOccasion occasion = DueOccasion::WeekBefore;

    // The reminder's identity: the member, the item, its due date and the
    // occasion. A due date moved makes another reminder.
    std::string id() const;
};

// A member's due list as get_due_items lists it, with the member's name.
struct MemberDueItems {
    std::string member_name;
    std::vector<DueItem> items;
};

// The reminders to show on `today`: for each item not done (neither done
// nor 不适用), the latest occasion that has come (on the day from its due date
// to kDaysLate days after; a week before from kDaysAhead days before it),
// unless a reminder of that item and due date for that occasion or a later
// one is in `shown`. So each occasion is shown once, and after days without
// a check only the latest one is shown.
std::vector<DueReminder> pending_due_reminders(std::span<const MemberDueItems> members,
                                               const calendar::Date& today,
                                               const std::set<std::string>& shown);

// What to keep of `shown` and the ids of `added`: the ids whose due date is
// no more than kDaysLate days before `today` (older ones can never be
// pending again), in id order.
std::vector<std::string> still_remembered(const std::set<std::string>& shown,
                                          std::span<const DueReminder> added, const calendar::Date& today);

// One notification for `reminders` (not empty). One reminder: "<member> 的接种即将到期"
// (a recurring item: 的定期事项), "…今天到期" on the day, "…已到期" after it, the body
// the item's title and due date. Several: "有 N 项待办到期提醒", a line each
// ("李小宝 百白破 第2剂 2027-01-09 今天到期"). Without `show_titles`, the titles
// are left out (the body of one reminder is empty), as the dose reminders
// leave out the medicine.
NotificationText due_reminder_text(std::span<const DueReminder> reminders, const calendar::Date& today,
                                   bool show_titles);

}  // namespace kinfolio::reminders
