#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinfolio {

// The record types that cross the command bridge. Plain values: fields in
// their fixed order (which is also the key order of their JSON form), texts
// owned, optional measurements as std::optional. Identifiers, dates and
// timestamps are made by the page and stored unchanged.

struct FamilyMember {
    std::string id;
    std::string name;
    std::string gender;        // "male" | "female" (not checked)
    std::string birth_date;    // YYYY-MM-DD or empty
    std::string relationship;  // "self" | "spouse" | "child" | "parent" | "other" (not checked)
    bool is_default = false;
    std::string created_at;
    // Added with schema version 3; "" when not known (and when an older
    // caller's initializer list stops before them).
    std::string blood_type{};  // "A" | "B" | "AB" | "O" | ""
    std::string rh_factor{};   // "positive" | "negative" | ""
    std::string chronic_conditions{};
    std::string emergency_contact_name{};
    std::string emergency_contact_relationship{};
    std::string emergency_contact_phone{};
    // Added with schema version 4: when the member was last saved. Read as
    // `created_at` when a caller or an older backup leaves it out or empty.
    std::string updated_at{};

    bool operator==(const FamilyMember&) const = default;
};

struct VitalSign {
    std::string id;
    std::string member_id;
    std::string date;
    std::optional<double> height;  // cm
    std::optional<double> weight;  // kg
    std::optional<int32_t> systolic;
    std::optional<int32_t> diastolic;
    std::optional<int32_t> heart_rate;
    std::optional<double> blood_sugar;  // mmol/L
    std::string notes;
    std::string created_at;
    // Added with schema version 2; absent or "" when not given (and when an
    // older caller's initializer list stops before them).
    std::optional<double> temperature{};        // °C
    std::optional<double> oxygen_saturation{};  // SpO2, %
    std::string time{};                         // local "HH:MM"
    std::string context{};                      // "fasting" | "after_meal" | "before_sleep" | "other" | ""
    // Added with schema version 4: when the reading was last saved. Read as
    // `created_at` when a caller or an older backup leaves it out or empty.
    std::string updated_at{};

    bool operator==(const VitalSign&) const = default;
};

struct MedicalRecord {
    std::string id;
    std::string member_id;
    std::string record_type;  // "checkup" | "allergy" | "medication" | "vaccine" (not checked)
    std::string title;
    std::string date;
    std::string hospital;
    std::string doctor;
    std::string content;
    // The ids of the files kept with the record, a JSON array as text.
    // Adding or deleting a file and a restore keep it; an update writes the
    // list it is given (the page sends the one it read). The page creates a
    // record with "[]".
    std::string attachments;
    std::string created_at;
    std::string updated_at;

    bool operator==(const MedicalRecord&) const = default;
};

// A member's medicine plan: what is taken, how much and when. A plan is
// current from its start date until its stop date (the first day it is no
// longer taken; "" while ongoing). Dates are local "YYYY-MM-DD".
struct Medication {
    std::string id;
    std::string member_id;
    std::string name;
    std::string dose;                // amount and unit as written, e.g. "5 mg", "1 片"
    std::vector<std::string> times;  // local "HH:MM" of each dose of a day
    int64_t every_days = 1;          // taken on every N-th day from the start date
    std::vector<int64_t> weekdays;   // 1 (Monday) to 7; empty = any day
    bool as_needed = false;          // no schedule: doses are recorded as taken
    std::string start_date;
    std::string stop_date;  // "" = ongoing
    std::string stop_reason;
    std::string reason;
    std::string prescriber;
    std::string notes;
    bool reminders = true;
    std::string created_at;
    std::string updated_at;
    // The 常用药 record this plan was made from ("" when none).
    std::string source_record_id{};

    bool operator==(const Medication&) const = default;
};

// One recorded dose of a plan: taken or skipped, for the dose scheduled at
// the local wall-clock `scheduled_at` ("YYYY-MM-DDTHH:MM"). The id is
// `medication_id` + "@" + `scheduled_at`, so a dose has one row however
// often it is recorded. `recorded_at` is the UTC instant it was recorded
// ("YYYY-MM-DDTHH:MM:SS.sssZ"), `updated_at` the same stamp (what a merge
// compares).
struct DoseRecord {
    std::string id;
    std::string medication_id;
    std::string scheduled_at;
    std::string status;  // "taken" | "skipped"
    std::string recorded_at;
    std::string updated_at;

    bool operator==(const DoseRecord&) const = default;
};

// The id of the dose of plan `medication_id` scheduled at `scheduled_at`.
inline std::string dose_id(std::string_view medication_id, std::string_view scheduled_at) {
    return std::string(medication_id) + "@" + std::string(scheduled_at);
}

// One scheduled (or recorded) dose as the dose log shows it. `status` is
// "taken", "late" (taken more than an hour after its time), "skipped",
// "missed" (not recorded three hours after its time) or "pending";
// `recorded_at` is "" until the dose is recorded.
struct DoseLogEntry {
    std::string medication_id;
    std::string scheduled_at;
    std::string status;
    std::string recorded_at;

    bool operator==(const DoseLogEntry&) const = default;
};

// One row of a lab panel, as printed on the report: `test` is a catalogue
// key (labs/lab_catalogue.json) or the person's own name for a test the
// catalogue lacks; `value`, `unit` and `range_text` are kept as printed
// ("5.8", "阳性", "++"; "mmol/L"; "3.1-5.2", "<5.2", "阴性"); `flag` is
// "high", "low" or "".
struct LabResult {
    std::string test;
    std::string value;
    std::string unit;
    std::string range_text;
    std::string flag;

    bool operator==(const LabResult&) const = default;
};

// The results of one report of one member on one date (血脂四项 from a
// hospital), optionally linked to a medical record (`record_id`, "" when not).
struct LabPanel {
    std::string id;
    std::string member_id;
    std::string date;
    std::string title;
    std::string hospital;
    std::string record_id;
    std::vector<LabResult> results;
    std::string created_at;
    std::string updated_at;
    // The ids of the files kept with the panel, a JSON array as text, as a
    // medical record's. Only adding or deleting a file, putting a deleted
    // panel back and a restore change it: a new panel has none, and an
    // update keeps the stored list whatever it is given.
    std::string attachments = "[]";

    bool operator==(const LabPanel&) const = default;
};

// A test the family added to the lab catalogue. Panels name it by its
// `name` (a result's `test`), as they name a test the catalogue lacks, so
// results keep their text when the test is deleted. `abbreviation` may be
// ""; `group_name` is one of the catalogue's groups or "其他"; `units` are
// other units a report may print it in, each with its factor to `unit`;
// `range_text` is a default range ("3.5-5.5", "<5.2"), "" for none.
struct LabTestUnit {
    std::string unit;
    std::optional<double> amount;
    std::optional<double> canonical_amount;

    bool operator==(const LabTestUnit&) const = default;
};

struct AddedLabTest {
    std::string id;
    std::string name;
    std::string abbreviation;
    std::string group_name;
    std::string unit;
    std::vector<LabTestUnit> units;
    std::string range_text;
    std::string created_at;
    std::string updated_at;

    bool operator==(const AddedLabTest&) const = default;
};

struct AppSettings {
    int64_t auto_lock_minutes = 5;
    std::string default_member_id;
    // Lock the app when the desktop session locks (or the machine sleeps).
    bool lock_on_desktop_lock = true;
    // Name the medicine and its dose in reminders (off: only "<member> 的用药时间到了").
    bool show_medicine_names = true;

    bool operator==(const AppSettings&) const = default;
};

struct HealthSummary {
    int64_t member_count = 0;
    int64_t total_records = 0;
    int64_t total_vitals = 0;
    int64_t allergies_count = 0;
    int64_t medications_count = 0;  // 常用药 records
    std::optional<VitalSign> latest_vitals;
    // The member's medicine plans, and those current on the local date of the store's clock.
    int64_t plans_count = 0;
    int64_t current_plans_count = 0;

    bool operator==(const HealthSummary&) const = default;
};

}  // namespace kinfolio
