#pragma once

#include <string>
#include <vector>

#include "commands/app_state.h"
#include "errors/app_error.h"
#include "models/records.h"

namespace kinfolio::commands {

// The medicine-plan commands. Refusals are AppError::Argument with a
// Chinese reason, and nothing is stored then.

// Stores a new plan (already checked field by field, see
// medication_from_json) of a member that exists.
Result<void> create_medication(AppState& state, const Medication& medication);
// Saves a stored plan's fields; its member and creation time stay.
Result<void> update_medication(AppState& state, const Medication& medication);
// The number of the deleted item that keeps the plan and its doses for putting back (0 when no plan had that
// id).
Result<int64_t> delete_medication(AppState& state, const std::string& id);
Result<std::vector<Medication>> get_medications(AppState& state, const std::string& member_id);

// Records the dose of plan `medication_id` scheduled at the local
// "YYYY-MM-DDTHH:MM" `scheduled_at` as "taken" or "skipped", stamped with
// state.now(). Refused for a plan not stored, or (unless the plan is taken
// as needed) a time that is not one of its scheduled doses.
Result<void> record_dose(AppState& state, const std::string& medication_id, const std::string& scheduled_at,
                         const std::string& status);

// Every dose of the member's plans on the local dates `from` to `to` (both
// included, at most kLongestDoseLog days) with its state at state.now().
Result<std::vector<DoseLogEntry>> get_dose_log(AppState& state, const std::string& member_id,
                                               const std::string& from, const std::string& to);

inline constexpr int64_t kLongestDoseLog = 3660;

}  // namespace kinfolio::commands
