#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/due_records.h"
#include "models/records.h"
#include "models/row_fields.h"

namespace kinfolio {

// Reading the record types from their JSON form (the page's arguments, a
// backup's rows; each `*_from_fields` reads a row whose fields were collected
// in a flat list instead of an object), field by field from the record
// descriptions (models/record_fields.h). Writing is models/json_text.h.
//
// Required texts and `is_default` must be present with exactly that JSON
// type; optional texts (fields added after the first version) read a missing
// key or null as ""; measurements are optional (missing or null = absent);
// floats accept any JSON number; 32-bit integer fields accept only JSON
// integers in range; unknown keys are ignored; a field with a rule (a time of
// day, a listed value) must pass it. A rejection is a short Chinese sentence
// naming the offending key, for example "缺少字段“name”" or
// "字段“systolic”须为 32 位整数".

std::expected<FamilyMember, std::string> member_from_json(const nlohmann::json& value);
std::expected<FamilyMember, std::string> member_from_fields(const RowFields& value);
std::expected<VitalSign, std::string> vital_from_json(const nlohmann::json& value);
std::expected<VitalSign, std::string> vital_from_fields(const RowFields& value);
std::expected<MedicalRecord, std::string> record_from_json(const nlohmann::json& value);
std::expected<MedicalRecord, std::string> record_from_fields(const RowFields& value);
std::expected<AppSettings, std::string> settings_from_json(const nlohmann::json& value);
std::expected<RecurringItem, std::string> recurring_item_from_json(const nlohmann::json& value);
std::expected<RecurringItem, std::string> recurring_item_from_fields(const RowFields& value);
std::expected<ScheduleOverride, std::string> schedule_override_from_json(const nlohmann::json& value);
std::expected<ScheduleOverride, std::string> schedule_override_from_fields(const RowFields& value);

// A plan is also refused when its stop date is before its start date, or
// when it has no time of day and is not taken as needed.
std::expected<Medication, std::string> medication_from_json(const nlohmann::json& value);
std::expected<Medication, std::string> medication_from_fields(const RowFields& value);
// Why a plan whose fields are each well formed is refused as a whole, or null.
const char* medication_problem(const Medication& medication);

// A dose record is also refused when its id is not dose_id of its plan and time.
std::expected<DoseRecord, std::string> dose_record_from_json(const nlohmann::json& value);
std::expected<DoseRecord, std::string> dose_record_from_fields(const RowFields& value);
// A lab panel; its `results` must be an array of valid rows.
std::expected<LabPanel, std::string> lab_panel_from_json(const nlohmann::json& value);
std::expected<LabPanel, std::string> lab_panel_from_fields(const RowFields& value);
// A test the family added; its `units` must be an array of valid units.
std::expected<AddedLabTest, std::string> added_lab_test_from_json(const nlohmann::json& value);
std::expected<AddedLabTest, std::string> added_lab_test_from_fields(const RowFields& value);
// An added test's units from their compact JSON text (the stored column).
std::expected<std::vector<LabTestUnit>, std::string> lab_test_units_from_json_text(std::string_view text);
// A panel's results from their compact JSON text (the stored column).
std::expected<std::vector<LabResult>, std::string> lab_results_from_json_text(std::string_view text);

}  // namespace kinfolio
