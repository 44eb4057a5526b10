#pragma once

#include <string>
#include <vector>

#include "commands/app_state.h"
#include "errors/app_error.h"
#include "models/due_records.h"

namespace kinfolio::commands {

// get_due_items: the due list (due/due_list.h) on the state's today, of the
// member `member_id`, or of every member (in the members' list order) when
// it is empty. An id that names no member is refused.
Result<std::vector<DueItem>> get_due_items(AppState& state, const std::string& member_id);

// create_recurring_item / update_recurring_item: the member must exist.
Result<void> create_recurring_item(AppState& state, const RecurringItem& item);
Result<void> update_recurring_item(AppState& state, const RecurringItem& item);

// set_schedule_override: marks dose `item_key` of member `member_id` not
// applicable, or gives it the due date `due_date` ("" for the schedule's);
// neither (false and "") goes back to the schedule. The key must be one of
// the schedule's and the member must exist.
Result<void> set_schedule_override(AppState& state, const std::string& member_id, const std::string& item_key,
                                   bool not_applicable, const std::string& due_date,
                                   const std::string& updated_at);

}  // namespace kinfolio::commands
