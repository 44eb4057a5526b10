#pragma once

#include <span>
#include <vector>

#include "db/database.h"
#include "reminders/due_reminders.h"

namespace kinfolio::reminders {

// A member's due list on `today` from its stored records, recurring items and
// schedule changes: what get_due_items answers for the member.
Result<std::vector<DueItem>> member_due_list(const Database& database, const FamilyMember& member,
                                             const calendar::Date& today);

// The due reminders pending on `today`, of every member in the members'
// order, leaving out those already shown (Database::get_due_reminders_shown).
// Reads plain rows only, nothing that needs the data key.
Result<std::vector<DueReminder>> pending_due_reminders(const Database& database, const calendar::Date& today);

// Remembers `shown` as shown, so that no process shows them again; forgets
// reminders too old to be pending again.
Result<void> remember_due_reminders(Database& database, std::span<const DueReminder> shown,
                                    const calendar::Date& today);

}  // namespace kinfolio::reminders
