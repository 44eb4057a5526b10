#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "backup/document.h"
#include "backup/restore.h"
#include "models/record_fields.h"

namespace kinfolio {

// The answers of preview_backup and restore_backup, with their descriptions
// for the JSON writer (models/json_text.h); written only, never read.

// One member of a backup as the preview shows it. The dates are the
// earliest and latest `date` of the member's measurements and records
// ("" when it has none); `exists` says whether a member with this id is
// stored here; `vitals_not_here` and `records_not_here` count the member's
// measurements and records whose ids are not stored here (new ones, or ones
// deleted here): a merge brings them back.
struct MemberPreview {
    std::string id;
    std::string name;
    int64_t vital_count = 0;
    int64_t record_count = 0;
    std::string first_date;
    std::string last_date;
    bool exists = false;
    int64_t vitals_not_here = 0;
    int64_t records_not_here = 0;
    // The member's lab panels, and those of them whose ids are not stored here.
    int64_t lab_panel_count = 0;
    int64_t lab_panels_not_here = 0;
    // The files of the member's records and lab panels.
    int64_t attachment_count = 0;

    bool operator==(const MemberPreview&) const = default;
};

// One member stored here as a replace would leave it. `in_backup` says
// whether the backup holds a member with this id (when it does not, the
// member goes too); `vital_count` and `record_count` count the member's
// measurements and records here; `vitals_removed` and `records_removed` the
// ones among them whose ids the backup does not hold: a replace deletes them
// (the others are overwritten with the backup's rows).
struct ReplaceLoss {
    std::string id;
    std::string name;
    bool in_backup = false;
    int64_t vital_count = 0;
    int64_t record_count = 0;
    int64_t vitals_removed = 0;
    int64_t records_removed = 0;
    // The same for the member's lab panels.
    int64_t lab_panel_count = 0;
    int64_t lab_panels_removed = 0;

    bool operator==(const ReplaceLoss&) const = default;
};

// What a backup holds and how it meets the data here. `existing_ids` counts
// the backup's ids (of any table) already stored in the same table here;
// `problems` are findings that do not stop a restore, in Chinese;
// `replace_removes` has every member stored here (in the members list's
// order) with what a replace would delete of it. `lab_test_count` counts the
// tests the family added that the backup holds, `lab_tests_not_here` those
// of them whose name is not stored here (a restore adds them).
struct BackupPreview {
    int64_t format_version = 0;
    bool encrypted = false;
    int64_t member_count = 0;
    int64_t vital_count = 0;
    int64_t record_count = 0;
    int64_t medication_count = 0;
    int64_t dose_count = 0;
    int64_t recurring_item_count = 0;
    int64_t schedule_override_count = 0;
    int64_t lab_panel_count = 0;
    int64_t lab_test_count = 0;
    int64_t lab_tests_not_here = 0;
    int64_t attachment_count = 0;
    int64_t existing_ids = 0;
    std::vector<MemberPreview> members;
    std::vector<std::string> problems;
    std::vector<ReplaceLoss> replace_removes;

    bool operator==(const BackupPreview&) const = default;
};

template <>
struct Description<MemberPreview> {
    static constexpr std::string_view name = "BackupMemberPreview";
    static constexpr auto fields = std::make_tuple(
        field("id", &MemberPreview::id), field("name", &MemberPreview::name),
        field("vital_count", &MemberPreview::vital_count),
        field("record_count", &MemberPreview::record_count), field("first_date", &MemberPreview::first_date),
        field("last_date", &MemberPreview::last_date), field("exists", &MemberPreview::exists),
        field("vitals_not_here", &MemberPreview::vitals_not_here),
        field("records_not_here", &MemberPreview::records_not_here),
        field("lab_panel_count", &MemberPreview::lab_panel_count),
        field("lab_panels_not_here", &MemberPreview::lab_panels_not_here),
        field("attachment_count", &MemberPreview::attachment_count));
};

template <>
struct Description<ReplaceLoss> {
    static constexpr std::string_view name = "BackupReplaceLoss";
    static constexpr auto fields = std::make_tuple(
        field("id", &ReplaceLoss::id), field("name", &ReplaceLoss::name),
        field("in_backup", &ReplaceLoss::in_backup), field("vital_count", &ReplaceLoss::vital_count),
        field("record_count", &ReplaceLoss::record_count),
        field("vitals_removed", &ReplaceLoss::vitals_removed),
        field("records_removed", &ReplaceLoss::records_removed),
        field("lab_panel_count", &ReplaceLoss::lab_panel_count),
        field("lab_panels_removed", &ReplaceLoss::lab_panels_removed));
};

template <>
struct Description<BackupPreview> {
    static constexpr std::string_view name = "BackupPreview";
    static constexpr auto fields = std::make_tuple(
        field(kBackupVersionKey, &BackupPreview::format_version),
        field("encrypted", &BackupPreview::encrypted), field("member_count", &BackupPreview::member_count),
        field("vital_count", &BackupPreview::vital_count),
        field("record_count", &BackupPreview::record_count),
        field("medication_count", &BackupPreview::medication_count),
        field("dose_count", &BackupPreview::dose_count),
        field("recurring_item_count", &BackupPreview::recurring_item_count),
        field("schedule_override_count", &BackupPreview::schedule_override_count),
        field("lab_panel_count", &BackupPreview::lab_panel_count),
        field("lab_test_count", &BackupPreview::lab_test_count),
        field("lab_tests_not_here", &BackupPreview::lab_tests_not_here),
        field("attachment_count", &BackupPreview::attachment_count),
        field("existing_ids", &BackupPreview::existing_ids), field("members", &BackupPreview::members),
        field("problems", &BackupPreview::problems),
        field("replace_removes", &BackupPreview::replace_removes));
};

template <>
struct Description<RestoreCounts> {
    static constexpr std::string_view name = "RestoreCounts";
    static constexpr auto fields =
        std::make_tuple(field("added", &RestoreCounts::added), field("updated", &RestoreCounts::updated),
                        field("kept", &RestoreCounts::kept), field("removed", &RestoreCounts::removed));
};

template <>
struct Description<RestoreSummary> {
    static constexpr std::string_view name = "RestoreResult";
    static constexpr auto fields = std::make_tuple(
        field("mode", &RestoreSummary::mode, Written::Always, Presence::Required, rules::kRestoreModes),
        field("safety_copy", &RestoreSummary::safety_copy), field("members", &RestoreSummary::members),
        field("vital_signs", &RestoreSummary::vital_signs),
        field("medical_records", &RestoreSummary::medical_records),
        field("medications", &RestoreSummary::medications), field("dose_log", &RestoreSummary::dose_log),
        field("recurring_items", &RestoreSummary::recurring_items),
        field("schedule_overrides", &RestoreSummary::schedule_overrides),
        field("lab_panels", &RestoreSummary::lab_panels), field("lab_tests", &RestoreSummary::lab_tests));
};

}  // namespace kinfolio
