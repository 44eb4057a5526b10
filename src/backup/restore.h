#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "backup/attachment_rows.h"
#include "db/database.h"
#include "errors/app_error.h"
#include "models/family_rows.h"

namespace kinfolio {

// How a restore treats the rows already stored.
enum class RestoreMode {
    Replace,  // afterwards the tables hold exactly the backup's rows
    Merge,    // the backup's new rows are added; an id on both sides keeps the newer side
};

// What a restore did to one table. Replace: `updated` counts the backup's
// ids that were stored here (their rows now hold the backup's values),
// `added` the others, `removed` the rows here whose id is not in the backup;
// `kept` is 0. Merge: `added` new ids, `updated` ids whose backup row was
// newer, `kept` ids whose row here was as new or newer; `removed` is 0.
struct RestoreCounts {
    int64_t added = 0;
    int64_t updated = 0;
    int64_t kept = 0;
    int64_t removed = 0;

    bool operator==(const RestoreCounts&) const = default;
};

// What a restore did: its mode ("replace" or "merge"), the file name of the
// safety copy taken before it ("" when none was taken), and per table the
// counts. restore_rows fills in the counts; the command that ran it, the
// mode and the safety copy.
struct RestoreSummary {
    std::string mode;
    std::string safety_copy;
    RestoreCounts members;
    RestoreCounts vital_signs;
    RestoreCounts medical_records;
    RestoreCounts medications;
    RestoreCounts dose_log;
    RestoreCounts recurring_items;
    RestoreCounts schedule_overrides;
    RestoreCounts lab_panels;
    RestoreCounts lab_tests;

    bool operator==(const RestoreSummary&) const = default;
};

// The latest `updated_at` a merge believes, as the page writes stamps
// ("YYYY-MM-DDTHH:MM:SS.sssZ", UTC): `now` plus one day (clocks that are a
// little off, time zones). A later stamp comes from a wrong clock or an
// edited file.
std::string latest_believable_stamp(std::chrono::system_clock::time_point now);

// Writes `rows` (a checked backup: unique ids, every measurement's and
// record's member among its members) in one write transaction: all of it or
// nothing (Database::write_family_rows). Replace empties the family tables
// and the files first, so they hold exactly `rows` afterwards. Merge adds the rows whose id
// is not stored; a row whose id is stored is overwritten (every column,
// owner and creation time included) only when the backup's row was saved
// later: its `updated_at` is compared with the stored one as texts, which
// orders the page's "YYYY-MM-DDTHH:MM:SS.sssZ" in time; a tie keeps the row
// here. A stamp later than `latest_believable` is not believed: such a
// backup row never replaces a row here, and a row here stamped so is
// replaced by the backup's row when that one's stamp is believable (else
// kept). When a default member was stored before a merge and still is after
// it, it stays the only default member. A merge adds the backup's files
// whose id is not stored (a stored file is never changed). The tests the
// family added are matched by name, not id (two families that each added
// 同型半胱氨酸 mean one test): a backup test whose name is stored here is
// compared by `updated_at` as a row is and, when it wins, written over the
// stored test, whose id stays; the others are added (replace counts a name
// stored here as updated). Then every
// record's `attachments` lists the files stored with it. Both modes then clear the setting
// `default_member_id` when it names no stored member. The files are `files`
// (rows.attachments is not read), decoded one at a time as each is written.
Result<RestoreSummary> restore_rows(Database& database, const FamilyRows& rows,
                                    std::span<const BackupFile> files, RestoreMode mode,
                                    std::string_view latest_believable);

}  // namespace kinfolio
