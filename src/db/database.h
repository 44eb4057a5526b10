#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/deleted_items.h"
#include "db/family_writes.h"
#include "db/search_index.h"
#include "db/sqlite_connection.h"
#include "errors/app_error.h"
#include "models/attachment.h"
#include "models/due_records.h"
#include "models/family_rows.h"
#include "models/records.h"
#include "models/search_hit.h"

namespace kinfolio {

// Why Database::open failed. `message` is the system's own text (for example
// "无法打开数据库"); `cause` is the SQLite layer's description, when there is one.
struct OpenError {
    std::string message;
    std::string cause;
    // The file could be read but not written (a full disk, a read-only file
    // or folder, an I/O error while preparing it for writing): opening it
    // with Access::ReadOnly may still let the data be seen and exported.
    bool read_only_may_work = false;
    // Another process held the file or changed its journal files during the
    // call; the same open may succeed a moment later.
    bool contended = false;

    // "message: cause", or whichever of the two is present.
    std::string describe() const;
};

// The three texts of the master-key row, in column order.
struct MasterKeyRow {
    std::string salt;
    std::string verifier;
    std::string encrypted_key;
};

// One SQLite connection behind one mutex. Every operation takes the mutex
// for its whole duration (all of its statements) and releases it on every
// path; no operation calls another while holding it. Statements are prepared
// per call and every value is bound through a numbered parameter; an
// operation of several statements runs them in one transaction.
//
// Writes, and lists whose statement cannot be prepared or whose stepping
// fails part-way, report AppError::Storage with the message SQLite gives for
// the failing call. A list leaves out rows it cannot read (a column whose
// stored type does not fit its field); the backup does not (read_backup).
// The summary and the settings fail as a whole when any of their reads
// fails.
class Database {
public:
    enum class Access {
        ReadWrite,  // creates the file when missing, brings its schema up to date
        ReadOnly,   // never writes; every write answers kReadOnlyText
    };

    // What a write answers on a database opened read-only.
    static constexpr const char* kReadOnlyText = "数据库当前只能读取，无法保存更改（磁盘已满或文件不可写）";

    // Opens the file at `path` with URI names, no SQLite mutex, extended
    // result codes and a 5000 ms busy timeout.
    //
    // ReadWrite: creates the file when missing; runs
    // schema::kConnectionPragmas, then every migration step above the file's
    // `PRAGMA user_version` in one transaction.
    // ReadOnly: opens an existing file only, falling back to SQLite's
    // "immutable" mode when even a reader's shared-memory file cannot be
    // made (then changes in a WAL file not yet checkpointed are not seen).
    // Its schema must be this build's version (an older file needs writing
    // to upgrade).
    //
    // Both refuse, leaving the file untouched, a file whose user_version is
    // above schema::kCurrentVersion (made by a newer version of the app).
    //
    // `lab_test_words` gives the words a lab result's test is searched by
    // (search_index::LabTestWords); without it a result is found only by the
    // test as the result names it. A ReadWrite connection keeps the search
    // index in the statements that change its rows (search_index::kSources).
    static std::expected<std::unique_ptr<Database>, OpenError> open(
        const std::string& path, Access access = Access::ReadWrite,
        const search_index::LabTestWords& lab_test_words = {});

    // ReadWrite, and when that fails with read_only_may_work, ReadOnly.
    // On success read_only() tells which one it is; on failure the error is
    // the read-write attempt's.
    static std::expected<std::unique_ptr<Database>, OpenError> open_with_read_only_fallback(
        const std::string& path, const search_index::LabTestWords& lab_test_words = {});

    // Opens a copy that copy_to made, for reading only: the file is opened
    // read-only and immutable (no lock, no journal, nothing written beside
    // it; a symbolic link is refused), its pages are copied into memory with
    // SQLite's backup API, and the schema is brought up to date there, so a
    // copy taken by an older version reads as one of this version. The file
    // itself is never changed. A newer schema is refused as open() refuses it.
    // The Database answers reads; it is marked read-only.
    static std::expected<std::unique_ptr<Database>, OpenError> load_copy(const std::string& path);

    // Whether the copy at `path` (one that copy_to made, of any schema
    // version) holds any member, measurement or medical record. Read as
    // load_copy reads, without loading it: nothing is written. Storage when
    // it cannot be read.
    static Result<bool> copy_holds_family_data(const std::string& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool read_only() const { return read_only_; }

    // Master-key row.
    // Whether the row exists. A failed read is an error, never "no": the
    // answer guards first-time setup.
    Result<bool> has_master_password() const;
    // The row, or nothing when none is stored. A failed read, or a row whose
    // texts cannot be read, is Storage.
    Result<std::optional<MasterKeyRow>> get_master_key() const;
    // Writes the row, replacing any row stored (one statement).
    Result<void> save_master_key(const MasterKeyRow& row);
    // Writes the row only if none is stored, as one statement: true when it
    // was written, false when a row was there already (another process's
    // setup got there first).
    Result<bool> create_master_key(const MasterKeyRow& row);

    // Members.
    Result<void> create_member(const FamilyMember& member);
    Result<std::vector<FamilyMember>> get_all_members() const;
    Result<void> update_member(const FamilyMember& member);
    // Deletes the member's plans with their recorded doses, vital signs,
    // records (with their files), recurring items and schedule changes and
    // the member, and keeps them all as one deleted item, in one transaction:
    // all of it or nothing. Putting it back brings them all back. Every delete
    // answers the number of its deleted item, or 0
    // when no row had that id (nothing is kept then). Each also purges the
    // deleted items that have expired.
    Result<int64_t> delete_member(const std::string& id);

    // Vital signs. Listed newest first: by date, then by time of day on the
    // same date (a reading without a time after the timed ones of its day).
    Result<void> create_vital(const VitalSign& vital);
    Result<std::vector<VitalSign>> get_vitals_by_member(const std::string& member_id) const;
    Result<void> update_vital(const VitalSign& vital);
    Result<int64_t> delete_vital(const std::string& id);

    // Medical records, newest first by date. An empty `record_type` lists every type.
    Result<void> create_record(const MedicalRecord& record);
    Result<std::vector<MedicalRecord>> get_records_by_member(const std::string& member_id,
                                                             const std::string& record_type) const;
    Result<void> update_record(const MedicalRecord& record);
    // Deletes the record and keeps it with the files kept with it as one
    // deleted item, in one transaction.
    Result<int64_t> delete_record(const std::string& id);

    // What is due (db/due_stores.cpp). Recurring items of a member, oldest
    // first; the schedule changes of a member, by item key. Saving a change
    // that is neither "not applicable" nor a date removes the stored one.
    Result<void> create_recurring_item(const RecurringItem& item);
    Result<void> update_recurring_item(const RecurringItem& item);
    Result<void> delete_recurring_item(const std::string& id);
    Result<std::vector<RecurringItem>> get_recurring_items(const std::string& member_id) const;
    Result<void> save_schedule_override(const ScheduleOverride& change);
    Result<std::vector<ScheduleOverride>> get_schedule_overrides(const std::string& member_id) const;
    // Medicine plans: a member's, current and stopped alike, by start date
    // (newest first), then by name. Deleting a plan deletes its recorded
    // doses with it, in one transaction.
    Result<void> create_medication(const Medication& medication);
    Result<std::vector<Medication>> get_medications_by_member(const std::string& member_id) const;
    // The plan with id `id`, or nothing.
    Result<std::optional<Medication>> get_medication(const std::string& id) const;
    Result<void> update_medication(const Medication& medication);
    Result<int64_t> delete_medication(const std::string& id);

    // Recorded doses. Saving a dose whose id is stored replaces its status
    // and times (a dose has one row).
    Result<void> save_dose(const DoseRecord& dose);
    // Every recorded dose of the member's plans.
    Result<std::vector<DoseRecord>> get_doses_of_member(const std::string& member_id) const;

    // Lab panels, newest first by date (then by creation). The member's
    // panels go with the member (delete_member); a deleted panel is kept as
    // a deleted item, as a record is (its number answered). A panel linked
    // to a deleted record reads `record_id` "" until the record is back; an
    // update with "" keeps such a link (db/record_queries.h).
    Result<void> create_lab_panel(const LabPanel& panel);
    Result<std::vector<LabPanel>> get_lab_panels_by_member(const std::string& member_id) const;
    Result<void> update_lab_panel(const LabPanel& panel);
    Result<int64_t> delete_lab_panel(const std::string& id);
    // The tests the family added to the lab catalogue (db/lab_test_store.cpp),
    // oldest first. Their checks against the catalogue are the caller's
    // (labs/added_tests.h); a name stored twice is refused by the table.
    Result<std::vector<AddedLabTest>> get_lab_tests() const;
    Result<void> add_lab_test(const AddedLabTest& test);
    // Writes the test over the stored one with its id (its creation time
    // stays); false when none has it. A new name is written, in the same
    // transaction, into every panel's results that named the test by its
    // old name, and those panels' `updated_at` becomes the test's when that
    // is later.
    Result<bool> update_lab_test(const AddedLabTest& test);
    // Deletes the test; false when none has the id. Panels' results keep
    // the name they name it by, read from then on as the person's own name
    // for a test the catalogue lacks.
    Result<bool> delete_lab_test(const std::string& id);
    // Files kept with records and lab panels (db/attachment_store.cpp).
    // Stores `bytes` under `info` (whose owner must be a stored record or
    // lab panel, as its owner_kind says: InvalidData otherwise) and appends
    // its id to the owner's `attachments` list, in one transaction.
    Result<void> add_attachment(const Attachment& info, std::string_view bytes);
    // The description and bytes of one file, or nothing when no file has the id.
    Result<std::optional<AttachmentFile>> get_attachment(const std::string& id) const;
    // The descriptions of an owner's files, oldest first.
    Result<std::vector<Attachment>> list_attachments(const std::string& owner_kind,
                                                     const std::string& owner_id) const;
    // Deletes one file and takes its id out of its owner's list, in one
    // transaction; false when no file has the id.
    Result<bool> delete_attachment(const std::string& id);
    // How many files are stored and their bytes in all, those kept in
    // 最近删除 with a deleted item included (and also counted apart).
    Result<AttachmentUsage> attachment_usage() const;

    // Summary and settings.
    // Storage when a count, the latest measurement's query or a setting
    // cannot be read: a failed read never passes for 0 or a default.
    Result<HealthSummary> get_summary(const std::string& member_id) const;
    // A key never saved, or a stored value this build cannot read, has the
    // field's default.
    Result<AppSettings> get_settings() const;
    Result<void> save_settings(const AppSettings& settings);
    // The ids of the due reminders already shown (reminders/due_reminders.h),
    // kept in a settings row of their own so that the window and the
    // background mode never show one twice; none when never saved.
    Result<std::vector<std::string>> get_due_reminders_shown() const;
    Result<void> save_due_reminders_shown(const std::vector<std::string>& ids);

    // Deleted items ("最近删除"), kept kDaysDeletedItemsAreKept days after
    // their deletion by the store's clock. Never part of a backup.
    // Those not yet expired, the latest deletion first.
    Result<std::vector<DeletedItem>> list_deleted_items() const;
    // Puts the rows of deleted item `id` back as they were (same ids, every
    // column as stored) and forgets the item, in one transaction. Refused
    // (NotPutBack, nothing changed) when the item is not kept (any more),
    // when one of its ids is stored again, or when the member of a
    // measurement or record is not there. A member who was the default
    // comes back as the default only when no other member is now.
    Result<void> restore_deleted_item(int64_t id);
    // Forgets deleted item `id` and its rows for good (none kept: nothing to do).
    Result<void> discard_deleted_item(int64_t id);
    // Forgets every deleted item that has expired.
    Result<void> purge_expired_deleted_items();
    // The store's clock (the system clock until a test sets another).
    void use_clock(StoreClock clock) { clock_ = std::move(clock); }

    // Search ("搜索"): the rows whose searchable texts hold every term of
    // `query` (see db/search_index.h and text/search_terms.h), of member
    // `member_id` or, when it is "", of the whole family; at most
    // search_index::kMaxHits, the latest first.
    Result<std::vector<SearchHit>> search(std::string_view query, const std::string& member_id);

    // Every row, inside one read transaction, in the backup's order (see
    // FamilyRows). Fails (Storage, saying how many rows of which kind could
    // not be read) unless every stored row was read: a backup must never
    // leave data out silently.
    Result<FamilyRows> read_backup() const;

    // Every stored id of each family table with its row's time, read in one
    // snapshot.
    Result<StoredStamps> stored_stamps() const;

    // The stamps and owners of every stored row (StoredView), in one snapshot.
    Result<StoredView> stored_view() const;

    // Runs `writes` over the family tables in one write transaction: all of
    // it or nothing. Then, in the same transaction, clears the setting
    // `default_member_id` when it names no stored member. Settings and the
    // master key are otherwise untouched.
    Result<void> write_family_rows(const std::function<Result<void>(FamilyWrites&)>& writes);

    // Writes a consistent copy of the whole database to `path` with VACUUM
    // INTO: one read snapshot (committed changes still in the WAL included),
    // taken while the app runs. `path` must not exist or be an empty file.
    // The copy is a plain rollback-journal database without free pages.
    // Storage with SQLite's message on failure (a partial file may remain:
    // the caller removes it).
    Result<void> copy_to(const std::string& path) const;

    // Empties every table, the deleted items among them, in one transaction (all or nothing), with
    // deleted content overwritten, then checkpoints the WAL into the file and
    // truncates it: once this returns success, nothing of the wiped data is
    // left in kinfolio.db, -wal or -shm. A failed checkpoint is a failure
    // (the rows are gone, but copies may remain in the WAL).
    Result<void> wipe_all();

private:
    Database(sqlite::Connection connection, bool read_only);

    // Runs `operation(connection_)` under the mutex, or answers
    // Storage(kReadOnlyText) on a read-only database.
    template <typename Operation>
    Result<void> write(Operation operation) {
        if (read_only_) {
            return fail(AppError::storage(kReadOnlyText));
        }
        std::lock_guard lock(mutex_);
        return operation(connection_);
    }

    // Guards every use of connection_ (opened without SQLite's own mutex).
    mutable std::mutex mutex_;
    // Touched only while mutex_ is held; closed when the Database is destroyed.
    mutable sqlite::Connection connection_;
    bool read_only_;
    StoreClock clock_ = std::chrono::system_clock::now;
};

}  // namespace kinfolio
