/*
 * Connects the reminder rules to the database: it loads the rows, lets due::due_list and the rules
 * decide, and stores which reminders were shown. Call pending_due_reminders, show the result, then
 * pass what was shown to remember_due_reminders; without that last step the same reminders are
 * pending again.
 */
#include "reminders/due_reminder_store.h"

#include <set>

#include "due/due_list.h"

namespace kinfolio::reminders {

Result<std::vector<DueItem>> member_due_list(const Database& database, const FamilyMember& member,
                                             const calendar::Date& today) {
    KF_TRY_ASSIGN(const std::vector<MedicalRecord> records, database.get_records_by_member(member.id, ""));
    KF_TRY_ASSIGN(const std::vector<RecurringItem> recurring, database.get_recurring_items(member.id));
    KF_TRY_ASSIGN(const std::vector<ScheduleOverride> overrides, database.get_schedule_overrides(member.id));
    return due::due_list({member, records, recurring, overrides}, today);
}

Result<std::vector<DueReminder>> pending_due_reminders(const Database& database,
                                                       const calendar::Date& today) {
    KF_TRY_ASSIGN(const std::vector<FamilyMember> members, database.get_all_members());
    std::vector<MemberDueItems> lists;
    for (const FamilyMember& member : members) {
        KF_TRY_ASSIGN(std::vector<DueItem> items, member_due_list(database, member, today));
        lists.push_back({.member_name = member.name, .items = std::move(items)});
    }
    KF_TRY_ASSIGN(const std::vector<std::string> shown, database.get_due_reminders_shown());
    // Picks the overload that takes the lists and works without a database, so this is no
    // recursion.
    return pending_due_reminders(lists, today, std::set<std::string>(shown.begin(), shown.end()));
}

Result<void> remember_due_reminders(Database& database, std::span<const DueReminder> shown,
                                    const calendar::Date& today) {
    // The stored ids are read afresh, so those saved by another process since the pending list was
    // made are merged in as well.
    KF_TRY_ASSIGN(const std::vector<std::string> before, database.get_due_reminders_shown());
    return database.save_due_reminders_shown(
        still_remembered(std::set<std::string>(before.begin(), before.end()), shown, today));
}

}  // namespace kinfolio::reminders
