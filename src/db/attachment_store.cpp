// The Database operations on the files kept with medical records and lab panels.

#include <utility>

#include "db/database.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// The order here is a contract: read_info reads these eight columns by position, 0 to 7. A column
// added or moved here must be matched there, and anything selected after the list starts at index
// 8.
constexpr const char* kColumns =
    "id, owner_kind, owner_id, file_name, mime_type, size_bytes, sha256, added_at";

bool read_info(const sqlite::Statement& row, Attachment& out) {
    return row.read_text(0, out.id) && row.read_text(1, out.owner_kind) && row.read_text(2, out.owner_id) &&
           row.read_text(3, out.file_name) && row.read_text(4, out.mime_type) &&
           row.read_int64(5, out.size_bytes) && row.read_text(6, out.sha256) &&
           row.read_text(7, out.added_at);
}

// Expects the query to select kColumns and then data, which puts the bytes at index 8, right after
// the description's 0 to 7.
bool read_file(const sqlite::Statement& row, AttachmentFile& out) {
    return read_info(row, out.info) && row.read_blob(8, out.bytes);
}

// A kind of owner of files: its table, which holds each owner's list of
// its files' ids, and what a person calls an owner that is not stored.
struct OwnerKind {
    std::string_view kind;
    // Spliced into the SQL text, since a table name cannot be a bound parameter. It comes from the
    // fixed array below; the owner_kind a caller passes is only compared with `kind`.
    std::string_view table;
    std::string_view not_found;
};

constexpr OwnerKind kOwnerKinds[] = {
    {kRecordOwner, "medical_records", "找不到要添加附件的病历记录"},
    {kLabPanelOwner, "lab_panels", "找不到要添加附件的化验单"},
};

// The pointer leads into the constant array, so it stays valid and needs no freeing. A kind that
// is not listed gives nullptr, which each caller has to handle.
const OwnerKind* owner_kind_named(std::string_view kind) {
    for (const OwnerKind& owner : kOwnerKinds) {
        if (owner.kind == kind) {
            return &owner;
        }
    }
    return nullptr;
}

// Appends ?1 to the list of owner ?2; a list that is not a JSON array is
// started anew.
std::string append_to_owner_sql(const OwnerKind& owner) {
    // '$[#]' names the place just past the last element: '["a"]' with ?1 = b becomes '["a","b"]'.
    // json_valid has to come first, because json_type raises an error on malformed text. A NULL
    // list satisfies no WHEN and so also becomes '["b"]'.
    return "UPDATE " + std::string(owner.table) +
           " SET attachments = CASE "
           "WHEN json_valid(attachments) AND json_type(attachments) = 'array' "
           "THEN json_insert(attachments, '$[#]', ?1) ELSE json_array(?1) END "
           "WHERE id = ?2";
}

// Takes ?1 out of the list of owner ?2 (a list that is not a JSON array is left alone).
std::string remove_from_owner_sql(const OwnerKind& owner) {
    const std::string table(owner.table);
    // json_each reads the list of the row being updated, hence the column qualified by its table.
    // '["a","b"]' without a becomes '["b"]', and removing the last id leaves '[]', not NULL. Every
    // occurrence of the id goes. IS NOT also keeps a JSON null element, which <> would drop.
    return "UPDATE " + table + " SET attachments = (SELECT json_group_array(value) FROM json_each(" + table +
           ".attachments) WHERE value IS NOT ?1) "
           "WHERE id = ?2 AND json_valid(attachments) AND json_type(attachments) = 'array'";
}

}  // namespace

Result<void> Database::add_attachment(const Attachment& info, std::string_view bytes) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            const OwnerKind* owner = owner_kind_named(info.owner_kind);
            if (owner == nullptr) {
                return fail(AppError::invalid_data("附件只能属于病历记录或化验单"));
            }
            // Counted inside the write transaction, so the owner cannot disappear before the
            // insert. The check is needed because the UPDATE at the end would match no row and
            // still succeed, leaving a file that no list names.
            const auto owners = sqlite::count(
                connection, "SELECT COUNT(*) FROM " + std::string(owner->table) + " WHERE id=?1",
                info.owner_id);
            // No value means the count itself failed, which is reported as a storage error and
            // kept apart from a count of 0, an owner that is not stored.
            if (!owners) {
                return fail(AppError::storage(connection.last_error()));
            }
            if (*owners == 0) {
                return fail(AppError::invalid_data(std::string(owner->not_found)));
            }
            KF_TRY(sqlite::execute_bound(
                connection,
                "INSERT INTO attachments (id, owner_kind, owner_id, file_name, mime_type, size_bytes, "
                "sha256, "
                "added_at, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                [&](sqlite::Statement& statement) {
                    // The eight texts and numbers fill ?1 to ?8 in the order of the column list;
                    // the bytes are bound separately as ?9.
                    return statement.bind_all(info.id, info.owner_kind, info.owner_id, info.file_name,
                                              info.mime_type, info.size_bytes, info.sha256, info.added_at) &&
                           statement.bind_blob(9, bytes);
                }));
            return sqlite::execute(connection, append_to_owner_sql(*owner), info.id, info.owner_id);
        });
    });
}

Result<std::optional<AttachmentFile>> Database::get_attachment(const std::string& id) const {
    std::lock_guard lock(mutex_);
    KF_TRY_ASSIGN(auto files,
                  sqlite::list<AttachmentFile>(
                      connection_, std::string("SELECT ") + kColumns + ", data FROM attachments WHERE id=?1",
                      read_file, id));
    // An unknown id is a successful answer holding nothing, not an error.
    if (files.empty()) {
        return std::optional<AttachmentFile>();
    }
    return std::optional<AttachmentFile>(std::move(files.front()));
}

Result<std::vector<Attachment>> Database::list_attachments(const std::string& owner_kind,
                                                           const std::string& owner_id) const {
    std::lock_guard lock(mutex_);
    // Files added at the same recorded time are ordered by rowid, so ties come out in a stable
    // order.
    return sqlite::list<Attachment>(connection_,
                                    std::string("SELECT ") + kColumns +
                                        " FROM attachments WHERE owner_kind=?1 AND owner_id=?2 "
                                        "ORDER BY added_at, rowid",
                                    read_info, owner_kind, owner_id);
}

Result<bool> Database::delete_attachment(const std::string& id) {
    // Set from inside the lambdas, because write() hands back only success or failure.
    bool found = false;
    KF_TRY(write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            // The owner is read before the DELETE, since afterwards the row that says whose list
            // to edit is gone.
            KF_TRY_ASSIGN(auto owners,
                          (sqlite::list<std::pair<std::string, std::string>>(
                              connection, "SELECT owner_kind, owner_id FROM attachments WHERE id=?1",
                              [](const sqlite::Statement& row, std::pair<std::string, std::string>& out) {
                                  return row.read_text(0, out.first) && row.read_text(1, out.second);
                              },
                              id)));
            // Nothing to delete still counts as success: `found` stays false and the caller gets
            // false.
            if (owners.empty()) {
                return {};
            }
            found = true;
            KF_TRY(sqlite::execute(connection, "DELETE FROM attachments WHERE id=?1", id));
            // With an owner kind that is not in kOwnerKinds there is no list to edit, and the
            // file's row is deleted all the same.
            if (const OwnerKind* owner = owner_kind_named(owners.front().first)) {
                KF_TRY(sqlite::execute(connection, remove_from_owner_sql(*owner), id, owners.front().second));
            }
            return {};
        });
    }));
    // Reached only when the write succeeded; a failure after `found` was set has already returned
    // its error through KF_TRY.
    return found;
}

Result<AttachmentUsage> Database::attachment_usage() const {
    std::lock_guard lock(mutex_);
    // One statement, so both counts are of the same moment. A deleted item
    // past its days may still be here until the next purge: it takes the
    // space all the same.
    KF_TRY_ASSIGN(auto usage, sqlite::list<AttachmentUsage>(
                                  connection_,
                                  "SELECT (SELECT COUNT(*) FROM attachments), "
                                  "(SELECT COALESCE(SUM(size_bytes), 0) FROM attachments), "
                                  "(SELECT COUNT(*) FROM deleted_attachments), "
                                  "(SELECT COALESCE(SUM(size_bytes), 0) FROM deleted_attachments)",
                                  [](const sqlite::Statement& row, AttachmentUsage& out) {
                                      return row.read_int64(0, out.file_count) &&
                                             row.read_int64(1, out.total_bytes) &&
                                             row.read_int64(2, out.deleted_file_count) &&
                                             row.read_int64(3, out.deleted_bytes);
                                  }));
    // A SELECT without FROM yields exactly one row, even when both tables are empty (COALESCE
    // turns the NULL sum into 0). An empty list therefore means the row could not be read, not
    // that nothing is stored.
    if (usage.empty()) {
        return fail(AppError::storage("无法读取附件占用的空间"));
    }
    AttachmentUsage& counted = usage.front();
    // The totals take in the deleted files, while the deleted fields keep their own share: 3
    // stored and 2 deleted files give file_count 5 and deleted_file_count 2. Adding the two fields
    // together would count the deleted ones twice.
    counted.file_count += counted.deleted_file_count;
    counted.total_bytes += counted.deleted_bytes;
    return counted;
}

}  // namespace kinfolio
