#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "models/records.h"

namespace kinfolio {

// JSON forms of the record types.
//
// Writing: an object with every field, keys in field order, null for an
// absent optional and for a float that is not finite. Used for the single
// results (the summary, the settings); lists and the backup document are
// written as text directly by commands/json_text.h, which prints the same form.
//
// Reading: every text field and `is_default` required with exactly that JSON
// type; measurements optional (missing or null = absent); floats accept any
// JSON number; 32-bit integer fields accept only JSON integers in range;
// unknown keys ignored. A rejection names the offending key, for example
// "missing field `name`" or "invalid type for `systolic`: expected a 32-bit integer".

nlohmann::ordered_json to_json(const FamilyMember& member);
nlohmann::ordered_json to_json(const VitalSign& vital);
nlohmann::ordered_json to_json(const MedicalRecord& record);
nlohmann::ordered_json to_json(const AppSettings& settings);
nlohmann::ordered_json to_json(const HealthSummary& summary);

std::expected<FamilyMember, std::string> member_from_json(const nlohmann::json& value);
std::expected<VitalSign, std::string> vital_from_json(const nlohmann::json& value);
std::expected<MedicalRecord, std::string> record_from_json(const nlohmann::json& value);
std::expected<AppSettings, std::string> settings_from_json(const nlohmann::json& value);

}  // namespace kinfolio
