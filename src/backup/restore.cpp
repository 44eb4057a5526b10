/*
 * Turns a checked backup into writes on the family tables, either by emptying them and inserting
 * the backup's rows or by merging row by row. restore_rows opens the transaction and picks
 * replace_rows or merge_rows; both first read the stored ids and stamps, and base their counts and
 * choices on that snapshot, not on the tables as they change. Parent rows are written before the
 * rows that refer to them, and files after records and lab panels. A failing step returns its
 * error at once, which ends the transaction callback. Attachment lists are synced last, when the
 * rows and files are in place.
 */
#include "backup/restore.h"

#include <ctime>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kinfolio {

namespace {

using Stamps = std::unordered_map<std::string, std::string>;

// Whether the backup's row, saved at `backup`, replaces the row here saved
// at `here` (see restore_rows for the rule).
bool backup_wins(const std::string& backup, const std::string& here, std::string_view latest_believable) {
    // This test comes first, so an unbelievable backup stamp loses even to a row here that is
    // stamped later still.
    if (backup > latest_believable) {
        return false;
    }
    // With a limit on 11 May 2024, a backup row of 9 May replaces one here stamped 2031, though
    // its text is smaller; against a row here of 9 May with the same time it loses, as the
    // comparison is strict.
    return here > latest_believable || backup > here;
}

// Replace, before the tables are emptied: how many of `rows` are stored.
template <typename Record>
RestoreCounts count_replaced(const Stamps& stored, const std::vector<Record>& rows) {
    RestoreCounts counts;
    for (const Record& row : rows) {
        ++(stored.contains(row.id) ? counts.updated : counts.added);
    }
    // Relies on unique ids in the backup. With 5 rows stored and 4 in the backup, 3 of them stored
    // here, updated is 3, added 1 and removed 2; a repeated id would be counted twice and make
    // removed too small.
    counts.removed = static_cast<int64_t>(stored.size()) - counts.updated;
    return counts;
}

template <typename Record>
Result<void> insert_all(FamilyWrites& tables, const std::vector<Record>& rows) {
    for (const Record& row : rows) {
        KF_TRY(tables.insert(row));
    }
    return {};
}

// Looks each id up in the snapshot, which is not extended by the inserts below, so an id repeated
// in `rows` would be inserted twice.
template <typename Record>
Result<RestoreCounts> merge_table(FamilyWrites& tables, const Stamps& stored, const std::vector<Record>& rows,
                                  std::string_view latest_believable) {
    RestoreCounts counts;
    for (const Record& row : rows) {
        const auto found = stored.find(row.id);
        if (found == stored.end()) {
            KF_TRY(tables.insert(row));
            ++counts.added;
        } else if (backup_wins(row.updated_at, found->second, latest_believable)) {
            KF_TRY(tables.overwrite(row));
            ++counts.updated;
        } else {
            ++counts.kept;
        }
    }
    return counts;
}

// Replace, before the tables are emptied: the added tests by name.
RestoreCounts count_replaced_tests(const StoredStamps& stored, const std::vector<AddedLabTest>& tests) {
    RestoreCounts counts;
    for (const AddedLabTest& test : tests) {
        ++(stored.lab_tests.contains(test.name) ? counts.updated : counts.added);
    }
    // The same subtraction as for rows, but it needs the backup's test names to be unique, since
    // the stored tests are keyed by name.
    counts.removed = static_cast<int64_t>(stored.lab_tests.size()) - counts.updated;
    return counts;
}

// Merge of the added tests, matched by name.
Result<RestoreCounts> merge_tests(FamilyWrites& tables, const StoredStamps& stored,
                                  const std::vector<AddedLabTest>& tests,
                                  std::string_view latest_believable) {
    RestoreCounts counts;
    // The stored tests are keyed by name, so a clash of ids needs a set of its own.
    std::unordered_set<std::string> ids_here;
    for (const auto& [name, test] : stored.lab_tests) {
        ids_here.insert(test.id);
    }
    for (const AddedLabTest& test : tests) {
        const auto found = stored.lab_tests.find(test.name);
        if (found == stored.lab_tests.end()) {
            // A test renamed on one side keeps its id there: the backup's
            // row then comes in as a test of its own under a fresh id.
            AddedLabTest added = test;
            if (ids_here.contains(added.id)) {
                // If the test stored as id t1 was renamed to B here and the backup holds t1 as A,
                // the backup's test goes in as "t1:A".
                added.id = test.id + ":" + test.name;
            }
            KF_TRY(tables.insert(added));
            // Ids written during this loop count as taken too, so a later backup test cannot
            // collide with a fresh id made above.
            ids_here.insert(added.id);
            ++counts.added;
        } else if (backup_wins(test.updated_at, found->second.updated_at, latest_believable)) {
            AddedLabTest written = test;
            // The overwrite must carry the id stored here, as the backup may know the same test
            // under another one.
            written.id = found->second.id;
            KF_TRY(tables.overwrite(written));
            ++counts.updated;
        } else {
            ++counts.kept;
        }
    }
    return counts;
}

// Writes `file`, its bytes decoded into `bytes` (one buffer for every file,
// so a restore holds one file's bytes at a time).
Result<void> insert_file(FamilyWrites& tables, const BackupFile& file, std::string& bytes) {
    // Decoding happens inside the transaction, so a file that cannot be decoded fails the whole
    // restore, rows already written included.
    KF_TRY(decode_file(file, bytes));
    return tables.insert(file.info, bytes);
}

Result<RestoreSummary> replace_rows(FamilyWrites& tables, const FamilyRows& rows,
                                    std::span<const BackupFile> files) {
    // Must be read before empty_tables; afterwards nothing would be stored and every row would
    // count as added.
    KF_TRY_ASSIGN(const StoredStamps stored, tables.stored_stamps());
    RestoreSummary outcome{
        .mode = {},
        .safety_copy = {},
        .members = count_replaced(stored.members, rows.members),
        .vital_signs = count_replaced(stored.vital_signs, rows.vital_signs),
        .medical_records = count_replaced(stored.medical_records, rows.medical_records),
        .medications = count_replaced(stored.medications, rows.medications),
        .dose_log = count_replaced(stored.dose_log, rows.dose_log),
        .recurring_items = count_replaced(stored.recurring_items, rows.recurring_items),
        .schedule_overrides = count_replaced(stored.schedule_overrides, rows.schedule_overrides),
        .lab_panels = count_replaced(stored.lab_panels, rows.lab_panels),
        .lab_tests = count_replaced_tests(stored, rows.lab_tests),
    };
    KF_TRY(tables.empty_tables());
    KF_TRY(insert_all(tables, rows.members));
    KF_TRY(insert_all(tables, rows.vital_signs));
    KF_TRY(insert_all(tables, rows.medical_records));
    KF_TRY(insert_all(tables, rows.medications));
    KF_TRY(insert_all(tables, rows.dose_log));
    KF_TRY(insert_all(tables, rows.recurring_items));
    KF_TRY(insert_all(tables, rows.schedule_overrides));
    KF_TRY(insert_all(tables, rows.lab_panels));
    std::string bytes;
    for (const BackupFile& file : files) {
        KF_TRY(insert_file(tables, file, bytes));
    }
    KF_TRY(insert_all(tables, rows.lab_tests));
    return outcome;
}

Result<RestoreSummary> merge_rows(FamilyWrites& tables, const FamilyRows& rows,
                                  std::span<const BackupFile> files, std::string_view latest) {
    // Read before any member is written, because the merge may add or overwrite members that carry
    // a default mark of their own.
    KF_TRY_ASSIGN(const std::optional<std::string> default_here, tables.default_member());
    KF_TRY_ASSIGN(const StoredStamps stored, tables.stored_stamps());
    RestoreSummary outcome;
    // Members first: the rows added after them may belong to new members.
    KF_TRY_ASSIGN(outcome.members, merge_table(tables, stored.members, rows.members, latest));
    KF_TRY_ASSIGN(outcome.vital_signs, merge_table(tables, stored.vital_signs, rows.vital_signs, latest));
    KF_TRY_ASSIGN(outcome.medical_records,
                  merge_table(tables, stored.medical_records, rows.medical_records, latest));
    // Plans before their doses.
    KF_TRY_ASSIGN(outcome.medications, merge_table(tables, stored.medications, rows.medications, latest));
    KF_TRY_ASSIGN(outcome.dose_log, merge_table(tables, stored.dose_log, rows.dose_log, latest));
    KF_TRY_ASSIGN(outcome.recurring_items,
                  merge_table(tables, stored.recurring_items, rows.recurring_items, latest));
    KF_TRY_ASSIGN(outcome.schedule_overrides,
                  merge_table(tables, stored.schedule_overrides, rows.schedule_overrides, latest));
    KF_TRY_ASSIGN(outcome.lab_panels, merge_table(tables, stored.lab_panels, rows.lab_panels, latest));
    KF_TRY_ASSIGN(outcome.lab_tests, merge_tests(tables, stored, rows.lab_tests, latest));
    // A file never changes once stored: the backup's files not stored here are added.
    std::string bytes;
    for (const BackupFile& file : files) {
        // A file already stored is skipped before its bytes are decoded. Files have no counts in
        // the summary.
        if (!stored.attachments.contains(file.info.id)) {
            KF_TRY(insert_file(tables, file, bytes));
        }
    }
    // Without a default member here beforehand, this step is skipped and the members stay as the
    // merge wrote them.
    if (default_here) {
        KF_TRY(tables.keep_only_default(*default_here));
    }
    return outcome;
}

}  // namespace

std::string latest_believable_stamp(std::chrono::system_clock::time_point now) {
    const std::time_t limit = std::chrono::system_clock::to_time_t(now + std::chrono::days(1));
    std::tm utc{};
    gmtime_r(&limit, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.999Z", &utc);
    return std::string(text, length);
}

// The believable limit matters to a merge only; a replace writes the backup's rows whatever their
// stamps.
Result<RestoreSummary> restore_rows(Database& database, const FamilyRows& rows,
                                    std::span<const BackupFile> files, RestoreMode mode,
                                    std::string_view latest_believable) {
    RestoreSummary outcome;
    KF_TRY(database.write_family_rows([&](FamilyWrites& tables) -> Result<void> {
        KF_TRY_ASSIGN(outcome, mode == RestoreMode::Replace
                                   ? replace_rows(tables, rows, files)
                                   : merge_rows(tables, rows, files, latest_believable));
        // A record's list names the files stored with it, whichever side each came from.
        return tables.sync_attachment_lists();
    }));
    // Reached only when the write succeeded, so counts gathered in a failed transaction are never
    // returned.
    return outcome;
}

}  // namespace kinfolio
