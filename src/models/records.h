#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
    std::string attachments;  // a JSON array as text; the page always sends "[]"
    std::string created_at;
    std::string updated_at;

    bool operator==(const MedicalRecord&) const = default;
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

    bool operator==(const LabPanel&) const = default;
};

struct AppSettings {
    int64_t auto_lock_minutes = 5;
    std::string default_member_id;
    // Lock the app when the desktop session locks (or the machine sleeps).
    bool lock_on_desktop_lock = true;

    bool operator==(const AppSettings&) const = default;
};

struct HealthSummary {
    int64_t member_count = 0;
    int64_t total_records = 0;
    int64_t total_vitals = 0;
    int64_t allergies_count = 0;
    int64_t medications_count = 0;
    std::optional<VitalSign> latest_vitals;

    bool operator==(const HealthSummary&) const = default;
};

}  // namespace kinfolio
