#pragma once

#include <string>
#include <vector>

#include "commands/app_state.h"
#include "models/records.h"

namespace kinfolio::commands {

// The guarded data commands: each runs require_unlocked first and then its
// one store operation, so while locked they answer "应用已锁定" and touch
// nothing. Ids, timestamps and every other field come from the page and go
// to the store unchanged.

Result<std::vector<FamilyMember>> get_all_members(AppState& state);
Result<void> create_member(AppState& state, const FamilyMember& member);
Result<void> update_member(AppState& state, const FamilyMember& member);
Result<void> delete_member(AppState& state, const std::string& id);

Result<std::vector<VitalSign>> get_vitals(AppState& state, const std::string& member_id);
Result<void> create_vital(AppState& state, const VitalSign& vital);
Result<void> update_vital(AppState& state, const VitalSign& vital);
Result<void> delete_vital(AppState& state, const std::string& id);

// An empty `record_type` selects every type.
Result<std::vector<MedicalRecord>> get_records(AppState& state, const std::string& member_id,
                                               const std::string& record_type);
Result<void> create_record(AppState& state, const MedicalRecord& record);
Result<void> update_record(AppState& state, const MedicalRecord& record);
Result<void> delete_record(AppState& state, const std::string& id);

Result<HealthSummary> get_summary(AppState& state, const std::string& member_id);
Result<AppSettings> get_settings(AppState& state);
Result<void> save_settings(AppState& state, const AppSettings& settings);

}  // namespace kinfolio::commands
