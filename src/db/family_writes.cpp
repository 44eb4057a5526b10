// The statements of a restore: reading which ids are stored, and writing a
// backup's rows over the family tables.

#include "db/family_writes.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/page_cache_size.h"
#include "db/record_sql.h"
#include "db/schema.h"
#include "db/search_index.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// Every stored id of `Record`'s table with its row's `updated_at`.
template <typename Record>
Result<std::unordered_map<std::string, std::string>> stamps_of(sqlite::Connection& connection) {
    // A table name can't be bound as a parameter, so it is joined into the text from the type's
    // Description.
    const std::string sql = "SELECT id, updated_at FROM " + std::string(Description<Record>::table);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // pair's template arguments.
    KF_TRY_ASSIGN(auto pairs, (sqlite::list<std::pair<std::string, std::string>>(
                                  connection, sql,
                                  [](const sqlite::Statement& row, std::pair<std::string, std::string>& out) {
                                      return row.read_text(0, out.first) && row.read_text(1, out.second);
                                  })));
    std::unordered_map<std::string, std::string> stamps;
    stamps.reserve(pairs.size());
    for (auto& [id, stamp] : pairs) {
        // The pairs are local and not used again, so their strings are moved into the map rather
        // than copied.
        stamps.emplace(std::move(id), std::move(stamp));
    }
    return stamps;
}

// Every stored measurement's or record's id with its member's id.
template <typename Record>
Result<std::vector<StoredOwners::Row>> owners_of(sqlite::Connection& connection) {
    // The pairs are kept as a plain list in no promised order: the query has no ORDER BY.
    const std::string sql = "SELECT id, member_id FROM " + std::string(Description<Record>::table);
    return sqlite::list<StoredOwners::Row>(
        connection, sql, [](const sqlite::Statement& row, StoredOwners::Row& out) {
            return row.read_text(0, out.id) && row.read_text(1, out.member_id);
        });
}

// The caller holds the mutex and a read transaction, as for read_stored_stamps; without one
// snapshot a row could name a member the first query did not see. The first read that fails ends
// the whole call, so a partly filled result is never returned.
Result<StoredOwners> read_stored_owners(sqlite::Connection& connection) {
    StoredOwners owners;
    KF_TRY_ASSIGN(owners.members,
                  (sqlite::list<StoredOwners::Member>(
                      connection, "SELECT id, name FROM family_members ORDER BY is_default DESC, created_at",
                      [](const sqlite::Statement& row, StoredOwners::Member& out) {
                          return row.read_text(0, out.id) && row.read_text(1, out.name);
                      })));
    KF_TRY_ASSIGN(owners.vital_signs, owners_of<VitalSign>(connection));
    KF_TRY_ASSIGN(owners.medical_records, owners_of<MedicalRecord>(connection));
    KF_TRY_ASSIGN(owners.lab_panels, owners_of<LabPanel>(connection));
    return owners;
}

// "UPDATE <table> SET <every column but id>=?n WHERE id=?1": a stored row
// overwritten with another row of the same id (bound like an insert).
template <typename Record>
const std::string& overwrite_sql() {
    // Built once per `Record` type, on the first overwrite of that type, and returned by reference
    // from then on.
    static const std::string text = [] {
        std::string assignments;
        // Parameters are numbered by the field's place in the Description, the same numbers an
        // insert binds, which is what lets run() bind both kinds of statement with bind_insert.
        // The first field must be the id: it is counted but not assigned. Fields id, name,
        // updated_at give "SET name=?2, updated_at=?3 WHERE id=?1".
        for_each_field<Record>([&, parameter = 0](const auto& field) mutable {
            ++parameter;
            if (parameter > 1) {
                assignments += assignments.empty() ? "" : ", ";
                assignments += std::string(field.name) + "=?" + std::to_string(parameter);
            }
        });
        return "UPDATE " + std::string(Description<Record>::table) + " SET " + assignments + " WHERE id=?1";
    }();
    return text;
}

// The slot of each table in FamilyWrites' statement arrays.
constexpr std::size_t slot_of(const FamilyMember&) {
    // These numbers index both `inserts_` and `overwrites_`, so each type needs its own. Two types
    // sharing one would bind a row to the statement prepared for the other table.
    return 0;
}
constexpr std::size_t slot_of(const VitalSign&) {
    return 1;
}
constexpr std::size_t slot_of(const MedicalRecord&) {
    return 2;
}
constexpr std::size_t slot_of(const Medication&) {
    return 3;
}
constexpr std::size_t slot_of(const DoseRecord&) {
    return 4;
}
constexpr std::size_t slot_of(const RecurringItem&) {
    return 5;
}
constexpr std::size_t slot_of(const ScheduleOverride&) {
    return 6;
}
constexpr std::size_t slot_of(const LabPanel&) {
    return 7;
}
constexpr std::size_t slot_of(const AddedLabTest&) {
    // The last index of the nine-element arrays; a further table needs both arrays made longer.
    return 8;
}

// The page cache a restore's transaction has (SQLite's default is 2 MiB):
// a restore of many rows writes tens of MiB of pages, which a small cache
// writes out to the log before the commit and reads back for the index.
constexpr std::int64_t kFamilyWritesCacheKiB = std::int64_t{64} * 1024;

}  // namespace

// Several separate SELECTs fill this, so it is only consistent inside the caller's transaction.
// Any failed read returns its error in place of the stamps.
Result<StoredStamps> read_stored_stamps(sqlite::Connection& connection) {
    StoredStamps stamps;
    KF_TRY_ASSIGN(stamps.members, stamps_of<FamilyMember>(connection));
    KF_TRY_ASSIGN(stamps.vital_signs, stamps_of<VitalSign>(connection));
    KF_TRY_ASSIGN(stamps.medical_records, stamps_of<MedicalRecord>(connection));
    KF_TRY_ASSIGN(stamps.medications, stamps_of<Medication>(connection));
    KF_TRY_ASSIGN(stamps.dose_log, stamps_of<DoseRecord>(connection));
    KF_TRY_ASSIGN(stamps.recurring_items, stamps_of<RecurringItem>(connection));
    KF_TRY_ASSIGN(stamps.schedule_overrides, stamps_of<ScheduleOverride>(connection));
    KF_TRY_ASSIGN(stamps.lab_panels, stamps_of<LabPanel>(connection));
    KF_TRY_ASSIGN(auto attachment_ids,
                  (sqlite::list<std::string>(
                      connection, "SELECT id FROM attachments",
                      [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); })));
    // Files have no stamp to compare, so the ids alone are moved into the set.
    stamps.attachments.insert(std::make_move_iterator(attachment_ids.begin()),
                              std::make_move_iterator(attachment_ids.end()));
    // A row for the query to fill: the name becomes the map's key and the rest its value, so the
    // two are read together and then parted.
    struct NamedStamp {
        std::string name;
        StoredStamps::LabTest test;
    };
    KF_TRY_ASSIGN(auto lab_tests,
                  (sqlite::list<NamedStamp>(connection, "SELECT name, id, updated_at FROM lab_tests",
                                            [](const sqlite::Statement& row, NamedStamp& out) {
                                                return row.read_text(0, out.name) &&
                                                       row.read_text(1, out.test.id) &&
                                                       row.read_text(2, out.test.updated_at);
                                            })));
    for (NamedStamp& stamp : lab_tests) {
        // emplace keeps the entry already there, so if two rows had the same name the first one
        // read would stand for it.
        stamps.lab_tests.emplace(std::move(stamp.name), std::move(stamp.test));
    }
    return stamps;
}

Result<void> FamilyWrites::empty_tables() {
    return sqlite::execute_each(*connection_, schema::kEmptyFamilyTables);
}

// Runs one row through a statement kept in `slot`. Inserts and overwrites share it because both
// number their parameters by field order.
template <typename Record>
Result<void> FamilyWrites::run(std::optional<sqlite::Statement>& slot, const std::string& sql,
                               const Record& row) {
    // `sql` is only looked at while the slot is empty. Later calls reuse the prepared statement
    // and ignore the text, so a slot must always be passed with the same SQL.
    if (!slot) {
        auto statement = connection_->prepare(sql);
        if (!statement) {
            // The slot stays empty after a failed prepare, so the next row tries to prepare again.
            return fail(AppError::storage(std::move(statement.error())));
        }
        slot = std::move(*statement);
    }
    // A failed bind skips the step, so a row that is only partly bound is never written.
    const bool done = record_sql::bind_insert(*slot, row) && slot->step() == sqlite::StepResult::Done;
    // Reset on failure as well as success: SQLite refuses new bindings on a statement that has
    // been stepped and not reset, which would make the next row fail too.
    slot->reset();
    if (!done) {
        return fail(AppError::storage(connection_->last_error()));
    }
    return {};
}

Result<void> FamilyWrites::insert(const FamilyMember& row) {
    // The overload chosen by the row's type fixes both the slot and the SQL, so the pair run()
    // relies on can't drift apart between calls.
    return run(inserts_[slot_of(row)], record_sql::insert<FamilyMember>(), row);
}

Result<void> FamilyWrites::insert(const VitalSign& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<VitalSign>(), row);
}

Result<void> FamilyWrites::insert(const MedicalRecord& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<MedicalRecord>(), row);
}

Result<void> FamilyWrites::insert(const Medication& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<Medication>(), row);
}

Result<void> FamilyWrites::insert(const DoseRecord& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<DoseRecord>(), row);
}

Result<void> FamilyWrites::overwrite(const Medication& row) {
    // The same slot number as the insert, but in the other array, so a restore can mix inserts and
    // overwrites of one table without preparing either again. An id that isn't stored matches no
    // row, and the step still ends as Done: the caller must know from the stamps that the row
    // exists.
    return run(overwrites_[slot_of(row)], overwrite_sql<Medication>(), row);
}

Result<void> FamilyWrites::overwrite(const DoseRecord& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<DoseRecord>(), row);
}

Result<void> FamilyWrites::insert(const RecurringItem& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<RecurringItem>(), row);
}

Result<void> FamilyWrites::insert(const ScheduleOverride& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<ScheduleOverride>(), row);
}

Result<void> FamilyWrites::insert(const LabPanel& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<LabPanel>(), row);
}

Result<void> FamilyWrites::insert(const AddedLabTest& row) {
    return run(inserts_[slot_of(row)], record_sql::insert<AddedLabTest>(), row);
}

Result<void> FamilyWrites::overwrite(const AddedLabTest& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<AddedLabTest>(), row);
}

Result<void> FamilyWrites::insert(const Attachment& info, std::string_view bytes) {
    if (!attachment_insert_) {
        auto statement = connection_->prepare(
            "INSERT INTO attachments (id, owner_kind, owner_id, file_name, mime_type, size_bytes, sha256, "
            "added_at, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (!statement) {
            return fail(AppError::storage(std::move(statement.error())));
        }
        attachment_insert_ = std::move(*statement);
    }
    // The first eight parameters are bound in the column order of the INSERT, and the ninth is the
    // blob. The step runs before this returns, so `bytes` must stay valid for the length of the
    // call and no longer.
    const bool done =
        attachment_insert_->bind_all(info.id, info.owner_kind, info.owner_id, info.file_name, info.mime_type,
                                     info.size_bytes, info.sha256, info.added_at) &&
        attachment_insert_->bind_blob(9, bytes) && attachment_insert_->step() == sqlite::StepResult::Done;
    attachment_insert_->reset();
    if (!done) {
        return fail(AppError::storage(connection_->last_error()));
    }
    return {};
}

namespace {

// Sets the `attachments` list of each row of `table` to the files of
// `owner_kind` stored with it. Only rows that have files or a list that is
// not empty are looked at: a restore of many rows without files stays one
// quick scan. Files added in the same millisecond keep the order the row's
// list (the backup's) gives them; those it does not name come after.
std::string sync_list_sql(std::string_view table, std::string_view owner_kind) {
    // Quoted here as an SQL text literal, because the owner kind appears twice in a statement that
    // takes no parameters. It must therefore be a plain word without quotes, as the two constants
    // passed below are expected to be.
    const std::string owner = "'" + std::string(owner_kind) + "'";
    const std::string name(table);
    // `place` is where the quoted id starts in the row's present list, or 0 if it isn't there; the
    // quotes stop an id matching inside a longer one. `place = 0` sorts false before true, so
    // named files lead. With the list ["b","a"] and files a, b, c of one `added_at`, the places
    // are 6, 2 and 0, giving b, a, c. A row whose files are gone aggregates nothing and gets "[]".
    return "UPDATE " + name +
           " SET attachments = (SELECT json_group_array(id) FROM (SELECT file.id AS id, instr(" + name +
           ".attachments, '\"' || file.id || '\"') AS place FROM attachments AS file WHERE file.owner_kind "
           "= " +
           owner + " AND file.owner_id = " + name +
           ".id ORDER BY file.added_at, place = 0, place, file.rowid)) WHERE attachments != '[]' OR id IN "
           "(SELECT owner_id FROM attachments WHERE owner_kind = " +
           owner + ")";
}

}  // namespace

Result<void> FamilyWrites::sync_attachment_lists() {
    // Both texts depend only on constants, so they are built once for the process.
    static const std::string records = sync_list_sql(Description<MedicalRecord>::table, kRecordOwner);
    static const std::string panels = sync_list_sql(Description<LabPanel>::table, kLabPanelOwner);
    // Both statements read the stored files and rows, so this belongs after the last insert and
    // overwrite; files added later would be left out of the lists. If the records fail, the panels
    // are not tried.
    KF_TRY(sqlite::execute(*connection_, records));
    return sqlite::execute(*connection_, panels);
}

Result<void> FamilyWrites::overwrite(const FamilyMember& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<FamilyMember>(), row);
}

Result<void> FamilyWrites::overwrite(const VitalSign& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<VitalSign>(), row);
}

Result<void> FamilyWrites::overwrite(const MedicalRecord& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<MedicalRecord>(), row);
}

Result<void> FamilyWrites::overwrite(const RecurringItem& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<RecurringItem>(), row);
}

Result<void> FamilyWrites::overwrite(const ScheduleOverride& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<ScheduleOverride>(), row);
}

Result<void> FamilyWrites::overwrite(const LabPanel& row) {
    return run(overwrites_[slot_of(row)], overwrite_sql<LabPanel>(), row);
}

Result<std::optional<std::string>> FamilyWrites::default_member() {
    // More than one member may carry the flag, for example after rows of two families are merged,
    // so the oldest is taken.
    KF_TRY_ASSIGN(
        const std::vector<std::string> ids,
        sqlite::list<std::string>(
            *connection_, "SELECT id FROM family_members WHERE is_default<>0 ORDER BY created_at LIMIT 1",
            [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); }));
    if (ids.empty()) {
        // No default is a successful answer holding an empty optional, which callers must tell
        // apart from a failed Result.
        return std::nullopt;
    }
    return ids.front();
}

Result<void> FamilyWrites::keep_only_default(const std::string& id) {
    // The EXISTS test keeps the family from losing its default. With A and B flagged and C not,
    // passing B clears A, while passing C or an unknown id changes nothing. The row tested is
    // itself excluded by `id<>?1`, so the update can't alter its own condition.
    return sqlite::execute(*connection_,
                           "UPDATE family_members SET is_default=0 WHERE is_default<>0 AND id<>?1 "
                           "AND EXISTS (SELECT 1 FROM family_members WHERE id=?1 AND is_default<>0)",
                           id);
}

Result<StoredStamps> Database::stored_stamps() const {
    std::lock_guard lock(mutex_);
    // The mutex holds back other users of this Database object, while the read transaction gives
    // all the SELECTs one snapshot even if another connection commits between them. It is a local,
    // so it stays open until the result is built.
    auto transaction = sqlite::Transaction::begin(connection_, sqlite::Transaction::Mode::Read);
    if (!transaction) {
        return fail(AppError::storage(std::move(transaction.error())));
    }
    return read_stored_stamps(connection_);
}

Result<StoredView> Database::stored_view() const {
    std::lock_guard lock(mutex_);
    auto transaction = sqlite::Transaction::begin(connection_, sqlite::Transaction::Mode::Read);
    if (!transaction) {
        return fail(AppError::storage(std::move(transaction.error())));
    }
    StoredView view;
    // Stamps and owners are read in the same transaction, so an id found in one can be looked up
    // in the other without a write having come between.
    KF_TRY_ASSIGN(view.stamps, read_stored_stamps(connection_));
    KF_TRY_ASSIGN(view.owners, read_stored_owners(connection_));
    return view;
}

// The callback gets a FamilyWrites that lives only for that call, so it must not keep a reference
// to it. An error it returns is passed out before the settings statement runs and becomes the
// result of the transaction.
Result<void> Database::write_family_rows(const std::function<Result<void>(FamilyWrites&)>& writes) {
    return write([&](sqlite::Connection& connection) {
        // Declared outside the transaction so that the larger cache, 64 * 1024 KiB or 64 MiB, is
        // still in place while the commit runs.
        const sqlite::PageCacheSize cache(connection, kFamilyWritesCacheKiB);
        // The settings statement shares the transaction with the rows and comes after them,
        // because it checks the setting against the members as they now stand. A setting that
        // names a missing member becomes "", and one that is already "" is left alone.
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            KF_TRY(search_index::write_in_bulk(connection, [&]() -> Result<void> {
                FamilyWrites tables(connection);
                return writes(tables);
            }));  // its statements are finished before the commit
            // A default member the setting names may be gone.
            return sqlite::execute(connection,
                                   "UPDATE settings SET value='' WHERE key='default_member_id' AND value<>'' "
                                   "AND value NOT IN (SELECT id FROM family_members)");
        });
    });
}

}  // namespace kinfolio
