// The deletions of members, measurements and records, which keep what they
// delete as deleted items, and the list, putting back and purging of those.

#include "db/deleted_items.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "db/database.h"
#include "db/record_sql.h"
#include "db/statement_runner.h"
#include "models/dose_schedule.h"

namespace kinfolio {

namespace {

// "deleted_<table>": where the rows of `Record`'s table are kept once deleted.
template <typename Record>
std::string kept_table() {
    // The result must match a name in kKeptRowTables, since forget and purge reach the kept rows
    // through that list. For VitalSign it is "deleted_vital_signs".
    return "deleted_" + std::string(Description<Record>::table);
}

// Copies the rows of `Record`'s table that `where` selects (?1 = the deleted
// row's id) into its deleted_ table, numbered ?2.
template <typename Record>
std::string keep_rows_sql(std::string_view where) {
    // One column list serves both the INSERT and the SELECT, so values pair up by name whatever
    // order the two tables declare their columns in. put_back_sql uses the same list for the way
    // back.
    const std::string& columns = record_sql::columns<Record>();
    // `where` goes into the text as it stands and may use only ?1, because ?2 is already the entry
    // number written to each copied row.
    return "INSERT INTO " + kept_table<Record>() + " (entry_id, " + columns + ") SELECT ?2, " + columns +
           " FROM " + std::string(Description<Record>::table) + " " + std::string(where);
}

// Copies the rows kept for deleted item ?1 back into `Record`'s table.
template <typename Record>
std::string put_back_sql() {
    // entry_id is left out, so the rows return as they were, with their old ids. When the item
    // kept nothing of this type the SELECT is empty and the statement inserts nothing, which lets
    // restore_deleted_item run it for each type whatever the item's kind.
    const std::string& columns = record_sql::columns<Record>();
    return "INSERT INTO " + std::string(Description<Record>::table) + " (" + columns + ") SELECT " + columns +
           " FROM " + kept_table<Record>() + " WHERE entry_id=?1";
}

// How many of the rows kept for deleted item ?1 have an id stored in `Record`'s table.
template <typename Record>
std::string stored_again_sql() {
    // Ids are compared row by row, so a single kept row that is stored again gives 1 even if its
    // siblings are not. An item with no kept rows of this type gives 0.
    return "SELECT COUNT(*) FROM " + kept_table<Record>() +
           " AS kept WHERE kept.entry_id=?1 AND EXISTS (SELECT 1 FROM " +
           std::string(Description<Record>::table) + " WHERE id=kept.id)";
}

// The columns of the files kept with records, which the deleted files'
// table has too (after its entry_id).
constexpr std::string_view kAttachmentColumns =
    "id, owner_kind, owner_id, file_name, mime_type, size_bytes, sha256, added_at, data";

// Which files a deletion takes: those of `owner_kind` whose owner `owners`
// selects (?1 = the deleted row's id).
std::string files_of(std::string_view owner_kind, std::string_view owners) {
    // `owners` may be a subquery or just a parameter: with "?1" the condition ends in "owner_id IN
    // (?1)", which matches the files of one owner.
    return "owner_kind='" + std::string(owner_kind) + "' AND owner_id IN (" + std::string(owners) + ")";
}

// Copies the files `files` names (a files_of) into deleted_attachments, numbered ?2.
std::string keep_attachments_sql(const std::string& files) {
    // `files` already uses ?1 for the deleted row's id, so the item's number has to be ?2, as in
    // keep_rows_sql.
    return "INSERT INTO deleted_attachments (entry_id, " + std::string(kAttachmentColumns) + ") SELECT ?2, " +
           std::string(kAttachmentColumns) + " FROM attachments WHERE " + files;
}

// Taking the same condition as keep_attachments_sql means that, within one transaction, exactly
// the files that were copied are removed.
std::string delete_attachments_sql(const std::string& files) {
    return "DELETE FROM attachments WHERE " + files;
}

// A member's files: her records' and her lab panels'.
const std::string& member_records_files() {
    // The owners are found by reading medical_records, so both the copy and the delete built on
    // this text must run while the member's records are still stored. The same holds for
    // lab_panels in member_panels_files.
    static const std::string files =
        files_of(kRecordOwner, "SELECT id FROM medical_records WHERE member_id=?1");
    return files;
}
const std::string& member_panels_files() {
    static const std::string files = files_of(kLabPanelOwner, "SELECT id FROM lab_panels WHERE member_id=?1");
    return files;
}

// What one kind of deletion writes, in order: its deleted item (?1 = the
// row's id, ?2 = when; no row when the id is not stored), the copies of
// every row it takes (?1 = the id, ?2 = the item's number) and the deletes
// (?1 = the id; children before their member).
struct Deletion {
    // An INSERT ... SELECT from the row itself, so an unknown id inserts nothing; delete_keeping
    // reads that from the number of changed rows.
    std::string item;
    std::vector<std::string> copies;
    // Order matters here: a statement whose subquery reads another table must come before the one
    // that empties that table.
    std::vector<std::string> deletes;
};

// The deletes start with the files and dose_log because their subqueries look up medical_records,
// lab_panels and medications. If medications were emptied first, the dose_log delete would select
// no plan and leave the doses behind. The member's name is stored in the item so that it can still
// be shown once the family_members row is gone.
const Deletion& member_deletion() {
    static const Deletion deletion{
        "INSERT INTO deleted_items (kind, item_id, member_id, member_name, deleted_at) "
        "SELECT 'member', id, id, name, ?2 FROM family_members WHERE id=?1",
        {keep_rows_sql<FamilyMember>("WHERE id=?1"), keep_rows_sql<VitalSign>("WHERE member_id=?1"),
         keep_rows_sql<MedicalRecord>("WHERE member_id=?1"), keep_rows_sql<Medication>("WHERE member_id=?1"),
         keep_rows_sql<DoseRecord>("WHERE medication_id IN (SELECT id FROM medications WHERE member_id=?1)"),
         keep_rows_sql<RecurringItem>("WHERE member_id=?1"),
         keep_rows_sql<ScheduleOverride>("WHERE member_id=?1"), keep_rows_sql<LabPanel>("WHERE member_id=?1"),
         keep_attachments_sql(member_records_files()), keep_attachments_sql(member_panels_files())},
        {delete_attachments_sql(member_records_files()), delete_attachments_sql(member_panels_files()),
         "DELETE FROM dose_log WHERE medication_id IN (SELECT id FROM medications WHERE member_id=?1)",
         "DELETE FROM medications WHERE member_id=?1", "DELETE FROM vital_signs WHERE member_id=?1",
         "DELETE FROM medical_records WHERE member_id=?1", "DELETE FROM recurring_items WHERE member_id=?1",
         "DELETE FROM schedule_overrides WHERE member_id=?1", "DELETE FROM lab_panels WHERE member_id=?1",
         "DELETE FROM family_members WHERE id=?1"},
    };
    return deletion;
}

// The word of rules::kDeletedKinds for a deleted row of `Record`'s table.
template <typename Record>
constexpr std::string_view kind_of();
// The index is a position in kDeletedKindWords, and the word found there is stored in
// deleted_items.kind. list_deleted_items and restore_deleted_item compare that column with
// literals such as "vital", so the words and their positions must stay in step with those. A type
// without a specialization cannot be used with child_deletion.
template <>
constexpr std::string_view kind_of<VitalSign>() {
    return rules::kDeletedKindWords[1];
}
template <>
constexpr std::string_view kind_of<MedicalRecord>() {
    return rules::kDeletedKindWords[2];
}
template <>
constexpr std::string_view kind_of<LabPanel>() {
    return rules::kDeletedKindWords[4];
}

// Builds the deletion of a single row that belongs to a member, once for each Record type. The
// member's name is looked up at deletion time and becomes '' when no such member is stored, so a
// missing member does not stop the item from being written.
template <typename Record>
const Deletion& child_deletion() {
    static constexpr std::string_view kind = kind_of<Record>();
    static const Deletion deletion{
        "INSERT INTO deleted_items (kind, item_id, member_id, member_name, deleted_at) SELECT '" +
            std::string(kind) +
            "', row.id, row.member_id, "
            "COALESCE((SELECT name FROM family_members WHERE id=row.member_id), ''), ?2 FROM " +
            std::string(Description<Record>::table) + " AS row WHERE row.id=?1",
        {keep_rows_sql<Record>("WHERE id=?1")},
        {"DELETE FROM " + std::string(Description<Record>::table) + " WHERE id=?1"},
    };
    return deletion;
}

// A record or a lab panel goes with its files.
template <typename Record>
const Deletion& deletion_with_files(std::string_view owner_kind) {
    // These statics exist once per Record type, not once per owner_kind: the first call fixes the
    // text and later calls get it whatever they pass. Each Record type must therefore always come
    // with the same owner_kind.
    static const std::string files = files_of(owner_kind, "?1");
    static const Deletion deletion{
        child_deletion<Record>().item,
        {child_deletion<Record>().copies.front(), keep_attachments_sql(files)},
        {delete_attachments_sql(files), child_deletion<Record>().deletes.front()},
    };
    return deletion;
}

// A plan goes with its recorded doses.
const Deletion& medication_deletion() {
    // The kind word is taken by index rather than through kind_of, as Medication has no
    // specialization. Doses are found by medication_id alone, so no subquery is needed, and they
    // still go before their plan.
    static const Deletion deletion{
        "INSERT INTO deleted_items (kind, item_id, member_id, member_name, deleted_at) SELECT '" +
            std::string(rules::kDeletedKindWords[3]) +
            "', row.id, row.member_id, "
            "COALESCE((SELECT name FROM family_members WHERE id=row.member_id), ''), ?2 FROM medications "
            "AS row WHERE row.id=?1",
        {keep_rows_sql<Medication>("WHERE id=?1"), keep_rows_sql<DoseRecord>("WHERE medication_id=?1")},
        {"DELETE FROM dose_log WHERE medication_id=?1", "DELETE FROM medications WHERE id=?1"},
    };
    return deletion;
}

// The tables of the rows kept for deleted items.
constexpr std::array<const char*, 9> kKeptRowTables = {
    "deleted_family_members",     "deleted_vital_signs", "deleted_medical_records",
    "deleted_medications",        "deleted_dose_log",    "deleted_recurring_items",
    "deleted_schedule_overrides", "deleted_lab_panels",  "deleted_attachments"};

// Forgets deleted item `id` and its kept rows.
Result<void> forget(sqlite::Connection& connection, int64_t id) {
    // Goes through all nine tables without asking for the item's kind; those that hold nothing for
    // it delete no rows. A table newly used for kept rows must be added to kKeptRowTables, or its
    // rows would outlive their item here and in purge.
    for (const char* table : kKeptRowTables) {
        KF_TRY(sqlite::execute(connection, "DELETE FROM " + std::string(table) + " WHERE entry_id=?1", id));
    }
    // Deleting an id that is not there is no error in SQL, so forgetting an unknown item succeeds
    // without changing anything.
    return sqlite::execute(connection, "DELETE FROM deleted_items WHERE id=?1", id);
}

// Forgets every deleted item deleted before `expired_before` (a utc_stamp:
// such stamps sort as texts in time order) and its kept rows.
Result<void> purge(sqlite::Connection& connection, const std::string& expired_before) {
    // The kept rows must go before the items: the subquery finds them through deleted_items, and
    // once the expired items were gone it would select nothing and the rows would stay for good.
    for (const char* table : kKeptRowTables) {
        KF_TRY(sqlite::execute(connection,
                               "DELETE FROM " + std::string(table) +
                                   " WHERE entry_id IN (SELECT id FROM deleted_items WHERE deleted_at < ?1)",
                               expired_before));
    }
    // The comparison is strict, so an item stamped exactly at the limit is kept.
    // list_deleted_items selects with >= against the same limit, so the two agree on which items
    // still exist.
    return sqlite::execute(connection, "DELETE FROM deleted_items WHERE deleted_at < ?1", expired_before);
}

// The stamp of the moment a deleted item deleted before it has expired.
std::string expiry_of(std::chrono::system_clock::time_point now) {
    return doses::utc_stamp(now - std::chrono::days(kDaysDeletedItemsAreKept));
}

// The count `sql` answers (bound to `values`), failing when it cannot be read.
template <typename... Values>
Result<int64_t> count_of(sqlite::Connection& connection, const std::string& sql, const Values&... values) {
    // A count of 0 is a normal answer; only a missing count becomes a storage error.
    const auto counted = sqlite::count(connection, sql, values...);
    if (!counted) {
        return fail(AppError::storage(connection.last_error()));
    }
    return *counted;
}

// Runs `deletion` for row `id` in one write transaction; the number of its
// deleted item, or 0 when no row had that id.
Result<int64_t> delete_keeping(sqlite::Connection& connection, const Deletion& deletion,
                               const std::string& id, std::chrono::system_clock::time_point now) {
    // Set from inside the lambda, and still 0 if that returns early because no row had the id.
    int64_t number = 0;
    KF_TRY(sqlite::in_write_transaction(connection, [&]() -> Result<void> {
        // Each deletion also clears out expired items, in the same transaction and before the id
        // is looked up, so this happens even when there turns out to be nothing to delete.
        KF_TRY(purge(connection, expiry_of(now)));
        KF_TRY(sqlite::execute(connection, deletion.item, id, doses::utc_stamp(now)));
        // Must directly follow the item's INSERT, as changes() speaks of the latest statement that
        // changed rows. Zero means the id is not stored, which is reported as success with number
        // 0 rather than as an error.
        if (connection.changes() == 0) {
            return {};
        }
        // Has to be read before the copies run, because each of their inserts would replace the
        // last rowid. The number then ties every kept row to this item through entry_id.
        KF_TRY_ASSIGN(number, count_of(connection, "SELECT last_insert_rowid()"));
        // All copies come before the first delete, since they read the very rows, and the owners
        // of files and doses, that the deletes remove.
        for (const std::string& copy : deletion.copies) {
            KF_TRY(sqlite::execute(connection, copy, id, number));
        }
        for (const std::string& remove : deletion.deletes) {
            KF_TRY(sqlite::execute(connection, remove, id));
        }
        return {};
    }));
    return number;
}

// What a person calls a deleted item's row, for the refusals.
std::string what_is_kept(std::string_view kind) {
    // Any kind not named in a branch or as "vital" ends with the wording for a health record, so a
    // new kind needs its own branch here.
    if (kind == "member") {
        return "这位成员或其记录";
    }
    if (kind == "medication") {
        return "这个用药计划或其服药记录";
    }
    if (kind == "lab_panel") {
        return "这张化验单";
    }
    return kind == "vital" ? "这条体征记录" : "这条健康档案";
}

// What restore_deleted_item needs from the item itself: the kind decides its checks, member_id is
// the member to look for, and member_name is for the message when that member is no longer stored.
struct KeptItem {
    std::string kind;
    std::string member_id;
    std::string member_name;
};

}  // namespace

// The callback given to write returns no value, so the item's number leaves through the captured
// variable. The caller gets 0 when no member has this id, and otherwise the number that
// restore_deleted_item and discard_deleted_item take.
Result<int64_t> Database::delete_member(const std::string& id) {
    int64_t number = 0;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY_ASSIGN(number, delete_keeping(connection, member_deletion(), id, clock_()));
        return {};
    }));
    return number;
}

// A measurement has no files or child rows, so the plain child_deletion is enough: one copy and
// one delete.
Result<int64_t> Database::delete_vital(const std::string& id) {
    int64_t number = 0;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY_ASSIGN(number, delete_keeping(connection, child_deletion<VitalSign>(), id, clock_()));
        return {};
    }));
    return number;
}

// kRecordOwner must be the owner kind that member_records_files uses too, so that a record's files
// are found the same way whether it is deleted alone or with its member.
Result<int64_t> Database::delete_record(const std::string& id) {
    int64_t number = 0;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY_ASSIGN(number, delete_keeping(connection, deletion_with_files<MedicalRecord>(kRecordOwner), id,
                                             clock_()));
        return {};
    }));
    return number;
}

// The recorded doses share the plan's item number, so they come back or are discarded together
// with it.
Result<int64_t> Database::delete_medication(const std::string& id) {
    int64_t number = 0;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY_ASSIGN(number, delete_keeping(connection, medication_deletion(), id, clock_()));
        return {};
    }));
    return number;
}

// Works as delete_record does, with the panel's own owner kind, which keeps apart the files of a
// record and a panel that happen to have the same id.
Result<int64_t> Database::delete_lab_panel(const std::string& id) {
    int64_t number = 0;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY_ASSIGN(
            number, delete_keeping(connection, deletion_with_files<LabPanel>(kLabPanelOwner), id, clock_()));
        return {};
    }));
    return number;
}

// Expired items are only left out of the answer, not removed, as this runs in a read transaction.
Result<std::vector<DeletedItem>> Database::list_deleted_items() const {
    std::lock_guard lock(mutex_);
    // The items and the rows fetched for them below come from several queries; one read
    // transaction makes them see the same state of the database.
    auto transaction = sqlite::Transaction::begin(connection_, sqlite::Transaction::Mode::Read);
    if (!transaction) {
        return fail(AppError::storage(std::move(transaction.error())));
    }
    // Read once, so that the age of each item and the expiry limit are measured from the same
    // moment.
    const auto now = clock_();
    struct Listed {
        DeletedItem item;
        // Empty when julianday cannot read the stored stamp and answers NULL; such an item is
        // treated below as deleted just now.
        std::optional<double> days_since;
    };
    // The counts are subqueries for each item, which gives 0 instead of dropping an item that kept
    // nothing of a type. SUM over no files is NULL, hence the COALESCE. Items with equal stamps
    // are ordered by number, the newer first.
    KF_TRY_ASSIGN(
        std::vector<Listed> listed,
        sqlite::list<Listed>(
            connection_,
            "SELECT item.id, item.kind, item.item_id, item.member_id, item.member_name, item.deleted_at, "
            "julianday(?1) - julianday(item.deleted_at), "
            "(SELECT COUNT(*) FROM deleted_vital_signs WHERE entry_id=item.id), "
            "(SELECT COUNT(*) FROM deleted_medical_records WHERE entry_id=item.id), "
            "(SELECT COUNT(*) FROM deleted_lab_panels WHERE entry_id=item.id), "
            "(SELECT COUNT(*) FROM deleted_attachments WHERE entry_id=item.id), "
            "(SELECT COALESCE(SUM(size_bytes), 0) FROM deleted_attachments WHERE entry_id=item.id) "
            "FROM deleted_items AS item WHERE item.deleted_at >= ?2 ORDER BY item.deleted_at DESC, item.id "
            "DESC",
            [](const sqlite::Statement& row, Listed& out) {
                // The positions follow the SELECT list above, so a column added there in the
                // middle shifts each one after it.
                return row.read_int64(0, out.item.id) && row.read_text(1, out.item.kind) &&
                       row.read_text(2, out.item.item_id) && row.read_text(3, out.item.member_id) &&
                       row.read_text(4, out.item.member_name) && row.read_text(5, out.item.deleted_at) &&
                       row.read(6, out.days_since) && row.read_int64(7, out.item.vital_count) &&
                       row.read_int64(8, out.item.record_count) &&
                       row.read_int64(9, out.item.lab_panel_count) &&
                       row.read_int64(10, out.item.attachment_count) &&
                       row.read_int64(11, out.item.attachment_bytes);
            },
            doses::utc_stamp(now), expiry_of(now)));
    std::vector<DeletedItem> items;
    items.reserve(listed.size());
    for (Listed& entry : listed) {
        DeletedItem& item = entry.item;
        // A begun day counts as a whole one. If items were kept 30 days, one deleted 2.25 days ago
        // would have 27.75 left, shown as 28.
        const double left = std::ceil(kDaysDeletedItemsAreKept - entry.days_since.value_or(0));
        // The lower bound covers an item right at its limit, where 0 is left but it is still
        // listed. The upper bound covers a clock set back since the deletion: with 30 days, an age
        // of -0.5 gives 30.5, rounded up to 31 and cut to 30.
        item.days_left = std::clamp<int64_t>(static_cast<int64_t>(left), 1, kDaysDeletedItemsAreKept);
        // Single-row kinds also carry the deleted row itself. A member has no branch and is
        // described by its name and the counts alone.
        if (item.kind == "vital") {
            KF_TRY_ASSIGN(const auto rows,
                          sqlite::list<VitalSign>(connection_,
                                                  "SELECT " + record_sql::columns<VitalSign>() + " FROM " +
                                                      kept_table<VitalSign>() + " WHERE entry_id=?1",
                                                  record_sql::read_row<VitalSign>, item.id));
            // Without a kept row the item is still listed, only without its details.
            if (!rows.empty()) {
                item.vital = rows.front();
            }
        } else if (item.kind == "record") {
            KF_TRY_ASSIGN(const auto rows, sqlite::list<MedicalRecord>(
                                               connection_,
                                               "SELECT " + record_sql::columns<MedicalRecord>() + " FROM " +
                                                   kept_table<MedicalRecord>() + " WHERE entry_id=?1",
                                               record_sql::read_row<MedicalRecord>, item.id));
            if (!rows.empty()) {
                item.record = rows.front();
            }
        } else if (item.kind == "medication") {
            KF_TRY_ASSIGN(const auto rows,
                          sqlite::list<Medication>(connection_,
                                                   "SELECT " + record_sql::columns<Medication>() + " FROM " +
                                                       kept_table<Medication>() + " WHERE entry_id=?1",
                                                   record_sql::read_row<Medication>, item.id));
            if (!rows.empty()) {
                item.medication = rows.front();
            }
        } else if (item.kind == "lab_panel") {
            KF_TRY_ASSIGN(const auto rows,
                          sqlite::list<LabPanel>(connection_,
                                                 "SELECT " + record_sql::columns<LabPanel>() + " FROM " +
                                                     kept_table<LabPanel>() + " WHERE entry_id=?1",
                                                 record_sql::read_row<LabPanel>, item.id));
            if (!rows.empty()) {
                item.lab_panel = rows.front();
            }
        }
        // `item` refers into `listed`, so it is moved out only after its kind and id have served
        // the lookups above.
        items.push_back(std::move(item));
    }
    return items;
}

// Every check comes before the first insert, so a refused item has had none of its rows put back.
// It then copies the kept rows, settles the default member and forgets the item, all in one write
// transaction.
Result<void> Database::restore_deleted_item(int64_t id) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            // Purging first means an expired item is refused below even if nothing had cleared it
            // out yet.
            KF_TRY(purge(connection, expiry_of(clock_())));
            const auto kept = sqlite::first_row<KeptItem>(
                connection, "SELECT kind, member_id, member_name FROM deleted_items WHERE id=?1",
                [](const sqlite::Statement& row, KeptItem& out) {
                    return row.read_text(0, out.kind) && row.read_text(1, out.member_id) &&
                           row.read_text(2, out.member_name);
                },
                id);
            // This also answers a second attempt at the same item, since a successful one forgets
            // it.
            if (!kept) {
                return fail(AppError::not_put_back("最近删除中已没有这一项（可能已超过 " +
                                                   std::to_string(kDaysDeletedItemsAreKept) +
                                                   " 天或已永久删除）"));
            }
            // All types are counted whatever the item's kind; those it kept nothing of add 0.
            KF_TRY_ASSIGN(const int64_t members_again,
                          count_of(connection, stored_again_sql<FamilyMember>(), id));
            KF_TRY_ASSIGN(const int64_t vitals_again,
                          count_of(connection, stored_again_sql<VitalSign>(), id));
            KF_TRY_ASSIGN(const int64_t records_again,
                          count_of(connection, stored_again_sql<MedicalRecord>(), id));
            KF_TRY_ASSIGN(const int64_t plans_again,
                          count_of(connection, stored_again_sql<Medication>(), id));
            KF_TRY_ASSIGN(const int64_t doses_again,
                          count_of(connection, stored_again_sql<DoseRecord>(), id));
            KF_TRY_ASSIGN(const int64_t recurring_again,
                          count_of(connection, stored_again_sql<RecurringItem>(), id));
            KF_TRY_ASSIGN(const int64_t changes_again,
                          count_of(connection, stored_again_sql<ScheduleOverride>(), id));
            KF_TRY_ASSIGN(const int64_t panels_again, count_of(connection, stored_again_sql<LabPanel>(), id));
            // Files have no Record type here, so this spells out for attachments what
            // stored_again_sql does for the others.
            KF_TRY_ASSIGN(
                const int64_t files_again,
                count_of(connection,
                         "SELECT COUNT(*) FROM deleted_attachments AS kept WHERE kept.entry_id=?1 AND "
                         "EXISTS (SELECT 1 FROM attachments WHERE id=kept.id)",
                         id));
            // One match is enough to refuse the whole item. For a plan with three doses of which
            // one is stored again, doses_again is 1, the sum is 1 and neither the plan nor the
            // other two doses are inserted.
            if (members_again + vitals_again + records_again + plans_again + doses_again + recurring_again +
                    changes_again + panels_again + files_again >
                0) {
                return fail(AppError::not_put_back(what_is_kept(kept->kind) +
                                                   "已在本机（可能已从备份恢复），未作改动"));
            }
            // Any other kind points to a member through member_id and would return without an
            // owner if that member were gone. A member item brings its own family_members row, so
            // it skips this check.
            if (kept->kind != "member") {
                KF_TRY_ASSIGN(
                    const int64_t member_here,
                    count_of(connection, "SELECT COUNT(*) FROM family_members WHERE id=?1", kept->member_id));
                if (member_here == 0) {
                    return fail(AppError::not_put_back("所属成员“" + kept->member_name +
                                                       "”已被删除，请先在最近删除中恢复该成员"));
                }
            }
            // Owners go in before what belongs to them, the reverse of the deletes: the member
            // first, plans before their doses, and files last. For a single measurement only the
            // VitalSign statement inserts a row.
            KF_TRY(sqlite::execute(connection, put_back_sql<FamilyMember>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<VitalSign>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<MedicalRecord>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<Medication>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<DoseRecord>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<RecurringItem>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<ScheduleOverride>(), id));
            KF_TRY(sqlite::execute(connection, put_back_sql<LabPanel>(), id));
            KF_TRY(sqlite::execute(connection,
                                   "INSERT INTO attachments (" + std::string(kAttachmentColumns) +
                                       ") SELECT " + std::string(kAttachmentColumns) +
                                       " FROM deleted_attachments WHERE entry_id=?1",
                                   id));
            // Runs after the insert, as the row returns with the is_default it had when deleted.
            // If A was the default, was deleted and B was then chosen, A comes back as an ordinary
            // member; if no other default exists, A keeps the mark. For this kind member_id is the
            // item's own id.
            if (kept->kind == "member") {
                // One default member at most: another one chosen meanwhile stays it.
                KF_TRY(sqlite::execute(
                    connection,
                    "UPDATE family_members SET is_default=0 WHERE id=?1 AND is_default<>0 "
                    "AND EXISTS (SELECT 1 FROM family_members WHERE id<>?1 AND is_default<>0)",
                    kept->member_id));
            }
            // Last, because the inserts above read the kept rows. Doing it in the same transaction
            // keeps an item from being both stored and listed as deleted.
            return forget(connection, id);
        });
    });
}

// Only the item and its kept copies are removed, after which it can't be put back. An unknown or
// already purged id succeeds without effect.
Result<void> Database::discard_deleted_item(int64_t id) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&] { return forget(connection, id); });
    });
}

// Does on its own what deletions and restores do as their first step, for when neither takes
// place.
Result<void> Database::purge_expired_deleted_items() {
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection,
                                            [&] { return purge(connection, expiry_of(clock_())); });
    });
}

}  // namespace kinfolio
