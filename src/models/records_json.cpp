/*
 * Turns a JSON object or a row's flat field list into a typed record, or into one Chinese sentence
 * saying why it is refused. The public readers go through `read_record` to `read_fields`, which
 * walks the record's description, looks each key up with `field_of` and lets the member's C++ type
 * choose the `read_value` overload. Lists of records call back into `read_record` for their
 * elements. Fields are judged singly first; the fallback for `updated_at`, the plan rules and the
 * dose id check run afterwards on a record that has already passed. Nothing here throws for bad
 * input or hands out a half-read record.
 */
#include "models/records_json.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "models/record_fields.h"

namespace kinfolio {

namespace {

using Json = nlohmann::json;

// The value of a JSON integer that `Integer` can hold; nothing for any other
// value. nlohmann reads 120.5 and 1e2 as floats, so only is_number_integer
// values (signed or unsigned) are candidates; the range is checked here.
template <typename Integer>
std::optional<Integer> integer_within(const Json& value) {
    // Unsigned is tested first because is_number_integer is true for unsigned values too, and
    // reading a number above the int64_t maximum as int64_t would wrap it to a negative one. For
    // int32_t, 3000000000 is parsed as unsigned, fails in_range and yields nothing instead of a
    // wrapped value.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (std::in_range<Integer>(number)) {
            return static_cast<Integer>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (std::in_range<Integer>(number)) {
            return static_cast<Integer>(number);
        }
    }
    return std::nullopt;
}

std::string quoted(std::string_view key) {
    return "“" + std::string(key) + "”";
}

// `expected` brings its own leading space when it begins with a digit or a Latin letter: " 64 位整数"
// ends up as "须为 64 位整数", while "文本" follows directly.
std::string wrong_type(std::string_view key, const char* expected) {
    return "字段" + quoted(key) + "须为" + expected;
}

// Reads one value into `out`; returns the rejection, or nothing.
// `found` is null when the key is missing.
std::optional<std::string> read_value(std::string_view key, const Json* found, Presence presence,
                                      std::string& out) {
    // Null counts as missing only for an optional text. A required text that is null goes on to
    // the type check and is refused as not being text, not as missing.
    if (found == nullptr || (presence == Presence::Optional && found->is_null())) {
        if (presence == Presence::Required) {
            return "缺少字段" + quoted(key);
        }
        // `out` is left untouched, so the member's initializer decides the value: "" for most
        // texts, but a member such as LabPanel's `attachments` would keep its "[]".
        return std::nullopt;  // keeps the record's default
    }
    if (!found->is_string()) {
        return wrong_type(key, "文本");
    }
    out = found->get_ref<const std::string&>();
    return std::nullopt;
}

// Null is refused even for an optional flag; only a missing key keeps the default. The numbers 0
// and 1 are not taken as flags.
std::optional<std::string> read_value(std::string_view key, const Json* found, Presence presence, bool& out) {
    if (found == nullptr) {
        return presence == Presence::Required ? std::optional("缺少字段" + quoted(key)) : std::nullopt;
    }
    if (!found->is_boolean()) {
        return wrong_type(key, " true 或 false");
    }
    out = found->get<bool>();
    return std::nullopt;
}

// The presence mark is ignored: an int64_t field must be there whatever its description says, so
// the initializers of such members never stand in for a missing key.
std::optional<std::string> read_value(std::string_view key, const Json* found, Presence, int64_t& out) {
    if (found == nullptr) {
        return "缺少字段" + quoted(key);
    }
    const auto number = integer_within<int64_t>(*found);
    if (!number) {
        return wrong_type(key, " 64 位整数");
    }
    out = *number;
    return std::nullopt;
}

std::optional<std::string> read_value(std::string_view key, const Json* found, Presence,
                                      std::optional<double>& out) {
    // Absent is an answer of its own here, so the value is reset and no presence mark is
    // consulted.
    if (found == nullptr || found->is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (!found->is_number()) {
        return wrong_type(key, "数字");
    }
    out = found->get<double>();  // an integer becomes the equal float
    return std::nullopt;
}

std::optional<std::string> read_value(std::string_view key, const Json* found, Presence,
                                      std::optional<int32_t>& out) {
    if (found == nullptr || found->is_null()) {
        out.reset();
        return std::nullopt;
    }
    // A float is refused even when it is whole: 120 passes, 120.0 does not.
    const auto number = integer_within<int32_t>(*found);
    if (!number) {
        return wrong_type(key, " 32 位整数");
    }
    out = number;
    return std::nullopt;
}

// This overload and the int64_t one below are plain functions, so they win over the template for
// lists of records, which would look for a record description of the element type.
std::optional<std::string> read_value(std::string_view key, const Json* found, Presence,
                                      std::vector<std::string>& out) {
    if (found == nullptr) {
        return "缺少字段" + quoted(key);
    }
    if (!found->is_array()) {
        return wrong_type(key, "文本列表");
    }
    // A list replaces the default, so an empty array is accepted and gives an empty list. When a
    // later element is refused, `out` keeps the earlier ones; `read_fields` then drops the whole
    // record.
    out.clear();
    for (const Json& element : *found) {
        if (!element.is_string()) {
            return wrong_type(key, "文本列表");
        }
        out.push_back(element.get<std::string>());
    }
    return std::nullopt;
}

std::optional<std::string> read_value(std::string_view key, const Json* found, Presence,
                                      std::vector<int64_t>& out) {
    if (found == nullptr) {
        return "缺少字段" + quoted(key);
    }
    if (!found->is_array()) {
        return wrong_type(key, "整数列表");
    }
    out.clear();
    for (const Json& element : *found) {
        const auto number = integer_within<int64_t>(element);
        if (!number) {
            return wrong_type(key, "整数列表");
        }
        out.push_back(*number);
    }
    return std::nullopt;
}

// Declared ahead because the two call each other: `read_record` reaches the list reader below
// through `read_fields`, and the list reader needs `read_record` for its elements.
template <typename Record>
std::expected<Record, std::string> read_record(const Json& value);

// A list of records (a panel's results): an array whose every element is a
// valid record; the rejection names the element ("第 2 项").
template <typename Element>
std::optional<std::string> read_value(std::string_view key, const Json* found, Presence presence,
                                      std::vector<Element>& out) {
    if (found == nullptr) {
        return presence == Presence::Required ? std::optional("缺少字段" + quoted(key)) : std::nullopt;
    }
    if (!found->is_array()) {
        return wrong_type(key, "数组");
    }
    out.clear();
    out.reserve(found->size());
    for (const Json& element : *found) {
        auto record = read_record<Element>(element);
        if (!record) {
            // `out` holds just the elements accepted so far, so its size plus one is the one-based
            // place of the failing one: after two good rows the third is reported as "第 3 项",
            // followed by that row's own rejection.
            return "字段" + quoted(key) + "第 " + std::to_string(out.size() + 1) + " 项：" + record.error();
        }
        out.push_back(std::move(*record));
    }
    return std::nullopt;
}

// The pointer leads into `object` and is valid only while that value lives unchanged. Null means
// the key is missing; a key holding JSON null gives a pointer to that null, a difference the
// readers above depend on.
const Json* field_of(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// RowFields resumes its search after the last hit, so a row written in the order of the
// description is read without rescanning.
const Json* field_of(const RowFields& fields, std::string_view key) {
    return fields.find(key);
}

// Reads every field of `Record` from an object's fields (a JSON object or a
// row's flat list); the first rejection wins.
template <typename Record, typename Fields>
std::expected<Record, std::string> read_fields(const Fields& fields) {
    Record record;
    std::optional<std::string> rejection;
    // The callback's result tells `all_fields` whether to go on. `rejection` is assigned anew for
    // each field, so going on after a refusal would let the next good field wipe it out.
    all_fields<Record>([&](const auto& field, std::size_t) {
        const Json* present = field_of(fields, field.name);
        auto& out = record.*field.member;
        rejection = read_value(field.name, present, field.presence, out);
        // Rules run only after the type was accepted, and also on a default kept for a missing
        // optional key, so such a default has to satisfy its field's rule. A null reason means the
        // value passes.
        if (!rejection && field.check != nullptr) {
            if (const char* reason = field.check(out)) {
                rejection = "字段" + quoted(field.name) + "：" + reason;
            }
        }
        // The list of allowed words is compared with text, so this branch is compiled for
        // std::string members only; other types would not fit `refused_by`.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(out)>, std::string>) {
            if (!rejection && field.values != nullptr) {
                if (const char* reason = rules::refused_by(*field.values, out)) {
                    rejection = "字段" + quoted(field.name) + "：" + reason;
                }
            }
        }
        return !rejection;
    });
    if (rejection) {
        return std::unexpected(std::move(*rejection));
    }
    return record;
}

// Reads every field of `Record` from a JSON object.
template <typename Record>
std::expected<Record, std::string> read_record(const Json& value) {
    // Checked before any lookup so that an array or a bare string is named as the wrong kind of
    // value, under the record's label, and not as an object lacking its first field.
    if (!value.is_object()) {
        return std::unexpected(std::string(Description<Record>::label) + "须为 JSON 对象");
    }
    return read_fields<Record>(value);
}

template <typename Record>
std::expected<Record, std::string> read_record(const RowFields& fields) {
    return read_fields<Record>(fields);
}

}  // namespace

// A member or reading without `updated_at` (an older backup or caller) was
// last saved when it was made.
template <typename Record>
std::expected<Record, std::string> with_update_time(std::expected<Record, std::string>&& record) {
    // A rejection passes through unchanged. Only an empty stamp is filled; one that was given is
    // kept, even if it is earlier than `created_at`.
    if (record && record->updated_at.empty()) {
        record->updated_at = record->created_at;
    }
    return std::move(record);
}

template <typename Fields>
std::expected<Medication, std::string> medication_from(const Fields& value) {
    auto medication = read_record<Medication>(value);
    if (!medication) {
        return medication;
    }
    // The rules across fields come last because they rely on what the field rules have settled.
    // Their text is returned as it is, without a field name, since it concerns the plan as a
    // whole.
    if (const char* problem = medication_problem(*medication)) {
        return std::unexpected(std::string(problem));
    }
    return medication;
}

const char* medication_problem(const Medication& medication) {
    // Comparing as text orders the dates correctly because "YYYY-MM-DD" puts the largest unit
    // first at fixed width. A stop date equal to the start date passes: the stop date is the first
    // day not taken, so such a plan covers no day.
    if (!medication.stop_date.empty() && medication.stop_date < medication.start_date) {
        return "停用日期不能早于开始日期";
    }
    // An as-needed plan may still carry times; only a scheduled plan without one is refused. When
    // both problems apply, the date one above is reported. The texts are literals, so the caller
    // has nothing to free.
    if (!medication.as_needed && medication.times.empty()) {
        return "请至少填写一个服药时间，或选择“按需服用”";
    }
    return nullptr;
}

template <typename Fields>
std::expected<DoseRecord, std::string> dose_record_from(const Fields& value) {
    auto dose = read_record<DoseRecord>(value);
    // The id has to be rebuilt from the other two fields because it is what gives a dose a single
    // row: plan "m1" at time T must be "m1@T". Another id would let the same dose be stored twice.
    if (dose && dose->id != dose_id(dose->medication_id, dose->scheduled_at)) {
        return std::unexpected("字段“id”须为“medication_id@scheduled_at”");
    }
    return dose;
}

std::expected<std::vector<LabResult>, std::string> lab_results_from_json_text(std::string_view text) {
    // With exceptions off, malformed text becomes a discarded value, which is no array, so it is
    // refused below with the same "须为数组" sentence as JSON of the wrong kind.
    const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    std::vector<LabResult> results;
    // The key serves only to word the rejection. The address of `value` is never null, so the
    // missing-field case cannot arise here.
    if (auto rejection = read_value("results", &value, Presence::Required, results)) {
        return std::unexpected(std::move(*rejection));
    }
    return results;
}

std::expected<std::vector<LabTestUnit>, std::string> lab_test_units_from_json_text(std::string_view text) {
    const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    std::vector<LabTestUnit> units;
    // An empty array is accepted and means no other units; one bad unit refuses the whole list.
    if (auto rejection = read_value("units", &value, Presence::Required, units)) {
        return std::unexpected(std::move(*rejection));
    }
    return units;
}

std::expected<AppSettings, std::string> settings_from_json(const Json& value) {
    // `auto_lock_minutes` is an int64_t and so can't be left out, while a flag described as
    // optional falls back to the initializer in AppSettings.
    return read_record<AppSettings>(value);
}

std::expected<FamilyMember, std::string> member_from_json(const Json& value) {
    return with_update_time(read_record<FamilyMember>(value));
}

std::expected<FamilyMember, std::string> member_from_fields(const RowFields& value) {
    return with_update_time(read_record<FamilyMember>(value));
}

std::expected<VitalSign, std::string> vital_from_json(const Json& value) {
    return with_update_time(read_record<VitalSign>(value));
}

std::expected<VitalSign, std::string> vital_from_fields(const RowFields& value) {
    return with_update_time(read_record<VitalSign>(value));
}

std::expected<MedicalRecord, std::string> record_from_json(const Json& value) {
    return read_record<MedicalRecord>(value);
}

std::expected<MedicalRecord, std::string> record_from_fields(const RowFields& value) {
    return read_record<MedicalRecord>(value);
}

std::expected<Medication, std::string> medication_from_json(const Json& value) {
    return medication_from(value);
}

std::expected<Medication, std::string> medication_from_fields(const RowFields& value) {
    return medication_from(value);
}

std::expected<DoseRecord, std::string> dose_record_from_json(const Json& value) {
    return dose_record_from(value);
}

std::expected<DoseRecord, std::string> dose_record_from_fields(const RowFields& value) {
    return dose_record_from(value);
}

// The nested `results` are read by the list-of-records overload, so one bad row refuses the whole
// panel and the sentence names both the list and the row.
std::expected<LabPanel, std::string> lab_panel_from_json(const Json& value) {
    return read_record<LabPanel>(value);
}

std::expected<LabPanel, std::string> lab_panel_from_fields(const RowFields& value) {
    return read_record<LabPanel>(value);
}

std::expected<AddedLabTest, std::string> added_lab_test_from_json(const Json& value) {
    return read_record<AddedLabTest>(value);
}

std::expected<AddedLabTest, std::string> added_lab_test_from_fields(const RowFields& value) {
    return read_record<AddedLabTest>(value);
}

// Recurring items, and the schedule overrides below, get the field rules alone: no check across
// fields and no filling of stamps follows.
std::expected<RecurringItem, std::string> recurring_item_from_json(const Json& value) {
    return read_record<RecurringItem>(value);
}

std::expected<RecurringItem, std::string> recurring_item_from_fields(const RowFields& value) {
    return read_record<RecurringItem>(value);
}

std::expected<ScheduleOverride, std::string> schedule_override_from_json(const Json& value) {
    return read_record<ScheduleOverride>(value);
}

std::expected<ScheduleOverride, std::string> schedule_override_from_fields(const RowFields& value) {
    return read_record<ScheduleOverride>(value);
}

}  // namespace kinfolio
