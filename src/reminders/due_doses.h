#pragma once

#include <string_view>
#include <vector>

#include "db/database.h"
#include "reminders/due_dose.h"

namespace kinfolio::reminders {

// The one reading of the schedule for reminders, used by the window and by
// the background mode alike: every scheduled dose of every member's plans
// with reminders on (taken as needed: none) on the local dates from
// yesterday to tomorrow of `now` (the plan's start, stop, every-N-days and
// weekdays as the dose log counts them), that has no record yet, with the
// member's name; ordered by time. It reads plain rows only (members, plans,
// recorded doses), nothing that needs the data key.
Result<std::vector<DueDose>> due_doses(const Database& database, Clock::time_point now);

// Records a reminded dose "taken" or "skipped", stamped with `now`, as the
// record_dose command records it. Refused when the plan is gone or that
// minute is no longer one of its doses (the plan changed since).
Result<void> record_reminded_dose(Database& database, const DueDose& dose, std::string_view status,
                                  Clock::time_point now);

}  // namespace kinfolio::reminders
