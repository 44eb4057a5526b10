#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "models/field_rules.h"
#include "models/records.h"

namespace kinfolio {

// The one description of each record type: its fields in order, each with
// its name (the JSON key and the column name alike), the member it fills,
// when a store writes it and what a value must look like. Everything that
// walks a record's fields (the JSON reader and writer, the SQL column lists,
// the binds, the row readers, the settings rows) walks this table, so a new
// field is added here and in the struct, and nowhere else.

// When a store writes a field's column.
enum class Written {
    Always,    // on create and on update
    OnCreate,  // fixed when the row is made (ids, owner, creation time)
};

// Whether the JSON form must carry a field. An optional text or flag (fields
// added after the first version) missing from the JSON keeps the record's
// default ("" or the flag's default; a text also for null), so older backups
// and callers keep working. Measurements may always be left out (or null);
// those added after the first version are marked Optional all the same, so
// the page's type lets its callers leave them out too.
enum class Presence { Required, Optional };

template <typename Record, typename Value>
struct Field {
    using RecordType = Record;
    using ValueType = Value;

    std::string_view name;
    Value Record::*member;
    Written written = Written::Always;
    Presence presence = Presence::Required;
    // Returns the reason a value is refused, or null when it is accepted.
    const char* (*check)(const Value&) = nullptr;
    // The words a text field holds, when they form a closed list (checked
    // when the list has a refusal; the page's type for the field either way).
    const rules::ValueList* values = nullptr;
};

template <typename Record, typename Value>
constexpr Field<Record, Value> field(std::string_view name, Value Record::*member,
                                     Written written = Written::Always,
                                     Presence presence = Presence::Required,
                                     const char* (*check)(const Value&) = nullptr) {
    return {name, member, written, presence, check};
}

// A text field holding one of the words of `values`.
template <typename Record>
constexpr Field<Record, std::string> field(std::string_view name, std::string Record::*member,
                                           Written written, Presence presence,
                                           const rules::ValueList& values) {
    return {name, member, written, presence, nullptr, &values};
}

// Filled in once per record type below: `name` (the page's type name),
// `label` (what a person calls it, for messages), `table` (SQL table name,
// where the record has one) and `fields` (a tuple of Field, in order).
template <typename Record>
struct Description;

template <>
struct Description<FamilyMember> {
    static constexpr std::string_view name = "FamilyMember";
    static constexpr std::string_view label = "家庭成员";
    static constexpr std::string_view table = "family_members";
    static constexpr auto fields = std::make_tuple(
        field("id", &FamilyMember::id, Written::OnCreate), field("name", &FamilyMember::name),
        field("gender", &FamilyMember::gender, Written::Always, Presence::Required, rules::kGenders),
        field("birth_date", &FamilyMember::birth_date),
        field("relationship", &FamilyMember::relationship, Written::Always, Presence::Required,
              rules::kRelationships),
        field("is_default", &FamilyMember::is_default),
        field("created_at", &FamilyMember::created_at, Written::OnCreate),
        field("blood_type", &FamilyMember::blood_type, Written::Always, Presence::Optional,
              rules::kBloodTypes),
        field("rh_factor", &FamilyMember::rh_factor, Written::Always, Presence::Optional, rules::kRhFactors),
        field("chronic_conditions", &FamilyMember::chronic_conditions, Written::Always, Presence::Optional),
        field("emergency_contact_name", &FamilyMember::emergency_contact_name, Written::Always,
              Presence::Optional),
        field("emergency_contact_relationship", &FamilyMember::emergency_contact_relationship,
              Written::Always, Presence::Optional),
        field("emergency_contact_phone", &FamilyMember::emergency_contact_phone, Written::Always,
              Presence::Optional),
        field("updated_at", &FamilyMember::updated_at, Written::Always, Presence::Optional));
};

template <>
struct Description<VitalSign> {
    static constexpr std::string_view name = "VitalSign";
    static constexpr std::string_view label = "体征记录";
    static constexpr std::string_view table = "vital_signs";
    static constexpr auto fields = std::make_tuple(
        field("id", &VitalSign::id, Written::OnCreate),
        field("member_id", &VitalSign::member_id, Written::OnCreate), field("date", &VitalSign::date),
        field("height", &VitalSign::height), field("weight", &VitalSign::weight),
        field("systolic", &VitalSign::systolic), field("diastolic", &VitalSign::diastolic),
        field("heart_rate", &VitalSign::heart_rate), field("blood_sugar", &VitalSign::blood_sugar),
        field("notes", &VitalSign::notes), field("created_at", &VitalSign::created_at, Written::OnCreate),
        field("temperature", &VitalSign::temperature, Written::Always, Presence::Optional),
        field("oxygen_saturation", &VitalSign::oxygen_saturation, Written::Always, Presence::Optional),
        field("time", &VitalSign::time, Written::Always, Presence::Optional, rules::clock_time),
        field("context", &VitalSign::context, Written::Always, Presence::Optional,
              rules::kMeasurementContexts),
        field("updated_at", &VitalSign::updated_at, Written::Always, Presence::Optional));
};

template <>
struct Description<MedicalRecord> {
    static constexpr std::string_view name = "MedicalRecord";
    static constexpr std::string_view label = "病历记录";
    static constexpr std::string_view table = "medical_records";
    static constexpr auto fields = std::make_tuple(
        field("id", &MedicalRecord::id, Written::OnCreate),
        field("member_id", &MedicalRecord::member_id, Written::OnCreate),
        field("record_type", &MedicalRecord::record_type, Written::Always, Presence::Required,
              rules::kRecordTypes),
        field("title", &MedicalRecord::title), field("date", &MedicalRecord::date),
        field("hospital", &MedicalRecord::hospital), field("doctor", &MedicalRecord::doctor),
        field("content", &MedicalRecord::content), field("attachments", &MedicalRecord::attachments),
        field("created_at", &MedicalRecord::created_at, Written::OnCreate),
        field("updated_at", &MedicalRecord::updated_at));
};

template <>
struct Description<Medication> {
    static constexpr std::string_view name = "Medication";
    static constexpr std::string_view label = "用药计划";
    static constexpr std::string_view table = "medications";
    static constexpr auto fields = std::make_tuple(
        field("id", &Medication::id, Written::OnCreate),
        field("member_id", &Medication::member_id, Written::OnCreate),
        field("name", &Medication::name, Written::Always, Presence::Required, rules::filled_in),
        field("dose", &Medication::dose),
        field("times", &Medication::times, Written::Always, Presence::Required, rules::dose_times),
        field("every_days", &Medication::every_days, Written::Always, Presence::Required,
              rules::day_interval),
        field("weekdays", &Medication::weekdays, Written::Always, Presence::Required, rules::weekdays),
        field("as_needed", &Medication::as_needed),
        field("start_date", &Medication::start_date, Written::Always, Presence::Required,
              rules::calendar_date),
        field("stop_date", &Medication::stop_date, Written::Always, Presence::Required,
              rules::calendar_date_or_empty),
        field("stop_reason", &Medication::stop_reason), field("reason", &Medication::reason),
        field("prescriber", &Medication::prescriber), field("notes", &Medication::notes),
        field("reminders", &Medication::reminders),
        field("created_at", &Medication::created_at, Written::OnCreate),
        field("updated_at", &Medication::updated_at),
        field("source_record_id", &Medication::source_record_id, Written::Always, Presence::Optional));
};

template <>
struct Description<DoseRecord> {
    static constexpr std::string_view name = "DoseRecord";
    static constexpr std::string_view label = "服药记录";
    static constexpr std::string_view table = "dose_log";
    static constexpr auto fields = std::make_tuple(
        field("id", &DoseRecord::id, Written::OnCreate),
        field("medication_id", &DoseRecord::medication_id, Written::OnCreate),
        field("scheduled_at", &DoseRecord::scheduled_at, Written::OnCreate, Presence::Required,
              rules::local_minute),
        field("status", &DoseRecord::status, Written::Always, Presence::Required, rules::kDoseStatuses),
        field("recorded_at", &DoseRecord::recorded_at), field("updated_at", &DoseRecord::updated_at));
};

// Written only (the dose log's answer); never read or stored.
template <>
struct Description<DoseLogEntry> {
    static constexpr std::string_view name = "DoseLogEntry";
    static constexpr auto fields = std::make_tuple(
        field("medication_id", &DoseLogEntry::medication_id),
        field("scheduled_at", &DoseLogEntry::scheduled_at),
        field("status", &DoseLogEntry::status, Written::Always, Presence::Required, rules::kDoseStates),
        field("recorded_at", &DoseLogEntry::recorded_at));
};

// A row of a panel: never stored alone (the panel's `results` column holds
// its rows as a JSON array).
template <>
struct Description<LabResult> {
    static constexpr std::string_view name = "LabResult";
    static constexpr std::string_view label = "化验结果";
    static constexpr auto fields = std::make_tuple(
        field("test", &LabResult::test), field("value", &LabResult::value), field("unit", &LabResult::unit),
        field("range_text", &LabResult::range_text),
        field("flag", &LabResult::flag, Written::Always, Presence::Required, rules::kLabFlags));
};

template <>
struct Description<LabPanel> {
    static constexpr std::string_view name = "LabPanel";
    static constexpr std::string_view label = "化验单";
    static constexpr std::string_view table = "lab_panels";
    static constexpr auto fields = std::make_tuple(
        field("id", &LabPanel::id, Written::OnCreate),
        field("member_id", &LabPanel::member_id, Written::OnCreate), field("date", &LabPanel::date),
        field("title", &LabPanel::title), field("hospital", &LabPanel::hospital),
        field("record_id", &LabPanel::record_id), field("results", &LabPanel::results),
        field("created_at", &LabPanel::created_at, Written::OnCreate),
        field("updated_at", &LabPanel::updated_at),
        field("attachments", &LabPanel::attachments, Written::OnCreate, Presence::Optional));
};

// A unit of an added test: never stored alone (the test's `units` column
// holds them as a JSON array).
template <>
struct Description<LabTestUnit> {
    static constexpr std::string_view name = "LabTestUnit";
    static constexpr std::string_view label = "单位换算";
    static constexpr auto fields =
        std::make_tuple(field("unit", &LabTestUnit::unit), field("amount", &LabTestUnit::amount),
                        field("canonical_amount", &LabTestUnit::canonical_amount));
};

template <>
struct Description<AddedLabTest> {
    static constexpr std::string_view name = "AddedLabTest";
    static constexpr std::string_view label = "检验项目";
    static constexpr std::string_view table = "lab_tests";
    static constexpr auto fields = std::make_tuple(
        field("id", &AddedLabTest::id, Written::OnCreate),
        field("name", &AddedLabTest::name, Written::Always, Presence::Required, rules::filled_in),
        field("abbreviation", &AddedLabTest::abbreviation), field("group_name", &AddedLabTest::group_name),
        field("unit", &AddedLabTest::unit), field("units", &AddedLabTest::units),
        field("range_text", &AddedLabTest::range_text),
        field("created_at", &AddedLabTest::created_at, Written::OnCreate),
        field("updated_at", &AddedLabTest::updated_at));
};

// Settings are stored as key/value rows, one per field (the key is the field name).
template <>
struct Description<AppSettings> {
    static constexpr std::string_view name = "AppSettings";
    static constexpr std::string_view label = "设置";
    static constexpr auto fields = std::make_tuple(
        field("auto_lock_minutes", &AppSettings::auto_lock_minutes),
        field("default_member_id", &AppSettings::default_member_id),
        field("lock_on_desktop_lock", &AppSettings::lock_on_desktop_lock, Written::Always,
              Presence::Optional),
        field("show_medicine_names", &AppSettings::show_medicine_names, Written::Always, Presence::Optional));
};

// Written only (the dashboard's answer); never read or stored.
template <>
struct Description<HealthSummary> {
    static constexpr std::string_view name = "HealthSummary";
    static constexpr auto fields =
        std::make_tuple(field("member_count", &HealthSummary::member_count),
                        field("total_records", &HealthSummary::total_records),
                        field("total_vitals", &HealthSummary::total_vitals),
                        field("allergies_count", &HealthSummary::allergies_count),
                        field("medications_count", &HealthSummary::medications_count),
                        field("latest_vitals", &HealthSummary::latest_vitals),
                        field("plans_count", &HealthSummary::plans_count),
                        field("current_plans_count", &HealthSummary::current_plans_count));
};

template <typename Record>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Description<Record>::fields)>>;

// Calls `visit(field)` for each field of `Record`, in order.
template <typename Record, typename Visit>
constexpr void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... fields) { (visit(fields), ...); }, Description<Record>::fields);
}

// Calls `visit(field, index)` for each field of `Record`, in order; stops at
// the first call that returns false, and returns false then.
template <typename Record, typename Visit>
constexpr bool all_fields(Visit&& visit) {
    return std::apply(
        [&](const auto&... fields) {
            std::size_t index = 0;
            return (visit(fields, index++) && ...);
        },
        Description<Record>::fields);
}

}  // namespace kinfolio
