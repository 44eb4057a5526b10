// The Database operations on the files kept with medical records.

#include <utility>

#include "db/database.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

constexpr const char* kColumns =
    "id, owner_kind, owner_id, file_name, mime_type, size_bytes, sha256, added_at";

bool read_info(const sqlite::Statement& row, Attachment& out) {
    return row.read_text(0, out.id) && row.read_text(1, out.owner_kind) && row.read_text(2, out.owner_id) &&
           row.read_text(3, out.file_name) && row.read_text(4, out.mime_type) &&
           row.read_int64(5, out.size_bytes) && row.read_text(6, out.sha256) &&
           row.read_text(7, out.added_at);
}

bool read_file(const sqlite::Statement& row, AttachmentFile& out) {
    return read_info(row, out.info) && row.read_blob(8, out.bytes);
}

// Appends `id` to the record's list; a list that is not a JSON array is
// started anew.
constexpr const char* kAppendToRecord =
    "UPDATE medical_records SET attachments = CASE "
    "WHEN json_valid(attachments) AND json_type(attachments) = 'array' "
    "THEN json_insert(attachments, '$[#]', ?1) ELSE json_array(?1) END "
    "WHERE id = ?2";

// Takes `id` out of the record's list (a list that is not a JSON array is left alone).
constexpr const char* kRemoveFromRecord =
    "UPDATE medical_records SET attachments = "
    "(SELECT json_group_array(value) FROM json_each(medical_records.attachments) WHERE value IS NOT ?1) "
    "WHERE id = ?2 AND json_valid(attachments) AND json_type(attachments) = 'array'";

}  // namespace

Result<void> Database::add_attachment(const Attachment& info, std::string_view bytes) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            if (info.owner_kind != kRecordOwner) {
                return fail(AppError::invalid_data("附件只能属于病历记录"));
            }
            const auto owners =
                sqlite::count(connection, "SELECT COUNT(*) FROM medical_records WHERE id=?1", info.owner_id);
            if (!owners) {
                return fail(AppError::storage(connection.last_error()));
            }
            if (*owners == 0) {
                return fail(AppError::invalid_data("找不到要添加附件的病历记录"));
            }
            KF_TRY(sqlite::execute_bound(
                connection,
                "INSERT INTO attachments (id, owner_kind, owner_id, file_name, mime_type, size_bytes, "
                "sha256, "
                "added_at, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                [&](sqlite::Statement& statement) {
                    return statement.bind_all(info.id, info.owner_kind, info.owner_id, info.file_name,
                                              info.mime_type, info.size_bytes, info.sha256, info.added_at) &&
                           statement.bind_blob(9, bytes);
                }));
            return sqlite::execute(connection, kAppendToRecord, info.id, info.owner_id);
        });
    });
}

Result<std::optional<AttachmentFile>> Database::get_attachment(const std::string& id) const {
    std::lock_guard lock(mutex_);
    KF_TRY_ASSIGN(auto files,
                  sqlite::list<AttachmentFile>(
                      connection_, std::string("SELECT ") + kColumns + ", data FROM attachments WHERE id=?1",
                      read_file, id));
    if (files.empty()) {
        return std::optional<AttachmentFile>();
    }
    return std::optional<AttachmentFile>(std::move(files.front()));
}

Result<std::vector<Attachment>> Database::list_attachments(const std::string& owner_kind,
                                                           const std::string& owner_id) const {
    std::lock_guard lock(mutex_);
    return sqlite::list<Attachment>(connection_,
                                    std::string("SELECT ") + kColumns +
                                        " FROM attachments WHERE owner_kind=?1 AND owner_id=?2 "
                                        "ORDER BY added_at, rowid",
                                    read_info, owner_kind, owner_id);
}

Result<bool> Database::delete_attachment(const std::string& id) {
    bool found = false;
    KF_TRY(write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            KF_TRY_ASSIGN(auto owners,
                          (sqlite::list<std::pair<std::string, std::string>>(
                              connection, "SELECT owner_kind, owner_id FROM attachments WHERE id=?1",
                              [](const sqlite::Statement& row, std::pair<std::string, std::string>& out) {
                                  return row.read_text(0, out.first) && row.read_text(1, out.second);
                              },
                              id)));
            if (owners.empty()) {
                return {};
            }
            found = true;
            KF_TRY(sqlite::execute(connection, "DELETE FROM attachments WHERE id=?1", id));
            if (owners.front().first == kRecordOwner) {
                KF_TRY(sqlite::execute(connection, kRemoveFromRecord, id, owners.front().second));
            }
            return {};
        });
    }));
    return found;
}

Result<AttachmentUsage> Database::attachment_usage() const {
    std::lock_guard lock(mutex_);
    KF_TRY_ASSIGN(auto usage,
                  sqlite::list<AttachmentUsage>(
                      connection_, "SELECT COUNT(*), COALESCE(SUM(size_bytes), 0) FROM attachments",
                      [](const sqlite::Statement& row, AttachmentUsage& out) {
                          return row.read_int64(0, out.file_count) && row.read_int64(1, out.total_bytes);
                      }));
    if (usage.empty()) {
        return fail(AppError::storage("无法读取附件占用的空间"));
    }
    return usage.front();
}

}  // namespace kinfolio
