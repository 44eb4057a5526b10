#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backup/attachment_rows.h"
#include "errors/app_error.h"
#include "models/family_rows.h"

namespace kinfolio {

// The backup document: what export_data writes and restore_backup reads.

// Its keys, spelled here only: the writer, the reader and the preview use
// these. The document is an object holding the version under
// kBackupVersionKey and one array of rows per section.
inline constexpr std::string_view kBackupVersionKey = "format_version";

// The arrays of rows, in the order the reader checks and reports them.
enum class BackupSection {
    Members,
    VitalSigns,
    MedicalRecords,
    Medications,
    DoseLog,
    RecurringItems,
    ScheduleOverrides,
    LabPanels,
    Attachments,
    LabTests,
};
inline constexpr std::array<std::string_view, 10> kBackupSectionKeys = {
    "members",         "vital_signs",        "medical_records", "medications", "dose_log",
    "recurring_items", "schedule_overrides", "lab_panels",      "attachments", "lab_tests"};

// The first format that has each section; a document of an older format
// without it reads the section as empty.
constexpr int64_t first_version_with(BackupSection section) {
    switch (section) {
        case BackupSection::Members:
        case BackupSection::VitalSigns:
        case BackupSection::MedicalRecords:
            return 1;
        case BackupSection::Medications:
        case BackupSection::DoseLog:
        case BackupSection::RecurringItems:
        case BackupSection::ScheduleOverrides:
        case BackupSection::LabPanels:
        case BackupSection::Attachments:
            return 4;
        case BackupSection::LabTests:
            return 5;
    }
    return 1;
}

constexpr std::string_view backup_key(BackupSection section) {
    return kBackupSectionKeys[static_cast<std::size_t>(section)];
}

// The format this build writes ("format_version" of the document). A
// document without the key is version 1 (written before versions were
// recorded; its measurements and members may lack the fields added since).
// Version 3 added members' and measurements' `updated_at` (older documents
// lack it: such a row reads as last saved when it was made). Version 4 added
// medicine plans ("medications") and their recorded doses ("dose_log"), the
// members' recurring items ("recurring_items") and their changes to the
// vaccination schedule ("schedule_overrides"), the members' lab panels
// ("lab_panels"), and the files kept with the records and the lab panels
// ("attachments", backup/attachment_rows.h); an older document has none.
// Version 5 added the tests the family added to the lab catalogue
// ("lab_tests"); an older document has none. A document above this version
// is refused: it may hold what this build would silently drop.
inline constexpr int64_t kBackupFormatVersion = 5;

// The largest backup text read: 512 MiB. One family's realistic history
// (tens of thousands of measurements and records) is a few tens of MiB, and
// its attached scans and PDFs a few hundred MB more (a third more again as
// Base64); reading a backup holds its text and its rows at once, so a larger
// text is refused before it is parsed.
inline constexpr std::size_t kBackupSizeLimit = std::size_t{512} << 20;

// A document as read: its rows (`rows.attachments` stays empty) and its
// files, whose Base64 is mostly a view of the text read (BackupFile), which
// must then outlive the document.
struct BackupDocument {
    int64_t format_version = 1;
    FamilyRows rows;
    std::vector<BackupFile> files;
};

// Reads a plain backup text (one parse; each row is turned into its record
// as soon as it has been read, so the text's value tree is never held
// whole; a file's Base64 is checked, one file at a time, and left in the
// text: the document refers to it). Every record goes through the records' own JSON reader
// (models/records_json.h). Fails with AppError::BadBackup, whose text says in
// Chinese what is wrong and where ("vital_signs 第 12 条: 缺少字段“date”"),
// when the text
//   - is larger than kBackupSizeLimit, empty or not JSON (with its line and
//     column; a text that ends before its JSON does, or a file of another
//     kind, is first said in plain words: backup/wrong_files.h),
//   - is not an object holding the arrays "members", "vital_signs" and
//     "medical_records" (each once; "medications", "dose_log",
//     "recurring_items", "schedule_overrides", "lab_panels" and "attachments"
//     too from version 4, "lab_tests" from version 5), with an optional
//     positive integer "format_version"
//     no newer than kBackupFormatVersion,
//   - holds a row that is not a valid record of its array's type,
//   - repeats an id within one array, holds a measurement, record, plan,
//     recurring item, schedule change or lab panel whose member is not among
//     its members, a dose whose plan is not among its plans, a file whose
//     record (or lab panel) is not among its records (or lab panels), or
//     repeats an added test's name.
// Other top-level keys are ignored.
Result<BackupDocument> read_backup_document(std::string_view text);

}  // namespace kinfolio
