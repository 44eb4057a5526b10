#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinfolio::rules {

// What a field's value must look like, where the record description asks for
// more than the JSON type. Each returns the reason a value is refused (a
// short Chinese sentence for the person who entered it), or null when the
// value is accepted.

// A local time of day "HH:MM" from 00:00 to 23:59, or "" (not given).
const char* clock_time(const std::string& value);

// A calendar date "YYYY-MM-DD" that exists (2026-02-29 does not).
const char* calendar_date(const std::string& value);
// A calendar date, or "" (not given).
const char* calendar_date_or_empty(const std::string& value);
// A local wall-clock minute "YYYY-MM-DDTHH:MM".
const char* local_minute(const std::string& value);
// A text that is not empty once spaces are ignored.
const char* filled_in(const std::string& value);
// The times of day of a medicine plan: each "HH:MM" (none empty), none twice.
const char* dose_times(const std::vector<std::string>& value);
// Weekdays 1 (Monday) to 7, none twice; empty means any day.
const char* weekdays(const std::vector<int64_t>& value);
// A whole number of days, at least 1.
const char* day_interval(const int64_t& value);

// The words a text field holds. `name` is the name of the page's type for
// them. `refusal` is the reason a word outside the list is refused, where
// the core checks. An `open` list is what the page offers only: the core
// stores and answers any text there (rows older than the list keep theirs),
// so the page's type of such a field is any text.
struct ValueList {
    std::string_view name;
    std::span<const std::string_view> values;
    const char* refusal = nullptr;
    bool open = false;
};

// The reason `value` is refused by `list`, or null when it is accepted.
const char* refused_by(const ValueList& list, std::string_view value);

inline constexpr std::array<std::string_view, 2> kGenderWords = {"male", "female"};
inline constexpr ValueList kGenders{"Gender", kGenderWords, nullptr, true};

inline constexpr std::array<std::string_view, 5> kRelationshipWords = {"self", "spouse", "child", "parent",
                                                                       "other"};
inline constexpr ValueList kRelationships{"Relationship", kRelationshipWords, nullptr, true};

inline constexpr std::array<std::string_view, 4> kRecordTypeWords = {"checkup", "allergy", "medication",
                                                                     "vaccine"};
inline constexpr ValueList kRecordTypes{"RecordType", kRecordTypeWords, nullptr, true};

// When a measurement was taken; "" when not given.
inline constexpr std::array<std::string_view, 5> kContextWords = {"", "fasting", "after_meal", "before_sleep",
                                                                  "other"};
inline constexpr ValueList kMeasurementContexts{"MeasurementContext", kContextWords,
                                                "测量情境须为空腹、餐后、睡前、其他之一，或留空"};

// ABO blood group; "" when unknown.
inline constexpr std::array<std::string_view, 5> kBloodTypeWords = {"", "A", "B", "AB", "O"};
inline constexpr ValueList kBloodTypes{"BloodType", kBloodTypeWords,
                                       "血型须为 A、B、AB、O 之一，或留空（未知）"};

// Rh factor; "" when unknown.
inline constexpr std::array<std::string_view, 3> kRhFactorWords = {"", "positive", "negative"};
inline constexpr ValueList kRhFactors{"RhFactor", kRhFactorWords,
                                      "Rh 血型须为阳性、阴性之一，或留空（未知）"};

// How a restore treats the stored rows (the order is RestoreMode's).
inline constexpr std::array<std::string_view, 2> kRestoreModeWords = {"replace", "merge"};
inline constexpr ValueList kRestoreModes{"RestoreMode", kRestoreModeWords, "应为 \"replace\" 或 \"merge\""};

// Why a safety copy was taken (the words in its file name; the core writes them).
inline constexpr std::array<std::string_view, 2> kSafetyCopyReasonWords = {"wipe", "restore"};
inline constexpr ValueList kSafetyCopyReasons{"SafetyCopyReason", kSafetyCopyReasonWords};

// What a deleted item kept for putting back is (the core writes them).
inline constexpr std::array<std::string_view, 5> kDeletedKindWords = {"member", "vital", "record",
                                                                      "medication", "lab_panel"};
inline constexpr ValueList kDeletedKinds{"DeletedKind", kDeletedKindWords};

// What was recorded of a scheduled dose.
inline constexpr std::array<std::string_view, 2> kDoseStatusWords = {"taken", "skipped"};
inline constexpr ValueList kDoseStatuses{"DoseStatus", kDoseStatusWords,
                                         "服药状态须为“taken”（已服用）或“skipped”（跳过）"};

// The state of a dose in the dose log (the core works it out).
inline constexpr std::array<std::string_view, 5> kDoseStateWords = {"taken", "late", "skipped", "missed",
                                                                    "pending"};
inline constexpr ValueList kDoseStates{"DoseState", kDoseStateWords};

// A lab result outside its range: above, below, or "" (within, or no range).
inline constexpr std::array<std::string_view, 3> kLabFlagWords = {"", "high", "low"};
inline constexpr ValueList kLabFlags{"LabFlag", kLabFlagWords, "化验结果的标记须为 high、low 或留空"};

// What a search hit is (search_index::kSources' kinds), and what the page
// opens for one.
inline constexpr std::array<std::string_view, 4> kSearchHitKindWords = {"record", "lab_panel", "medication",
                                                                        "attachment"};
inline constexpr ValueList kSearchHitKinds{"SearchHitKind", kSearchHitKindWords};
inline constexpr std::array<std::string_view, 3> kSearchOpenKindWords = {"record", "lab_panel", "medication"};
inline constexpr ValueList kSearchOpenKinds{"SearchOpenKind", kSearchOpenKindWords};

// Every list, for the page's contract.
inline constexpr std::array<const ValueList*, 14> kValueLists = {
    &kGenders,    &kRelationships, &kRecordTypes,       &kMeasurementContexts, &kBloodTypes,
    &kRhFactors,  &kRestoreModes,  &kSafetyCopyReasons, &kDeletedKinds,        &kDoseStatuses,
    &kDoseStates, &kLabFlags,      &kSearchHitKinds,    &kSearchOpenKinds};

}  // namespace kinfolio::rules
