#include "commands/restore_commands.h"

#include "backup/envelope.h"
#include "backup/preview.h"
#include "backup/restore.h"
#include "commands/master_password_commands.h"
#include "crypto/secret_bytes.h"

namespace kinfolio::commands {

namespace {

// A backup's document, read from `backup_text`, opened inside it first when
// it is an envelope (the document's files refer to the text, which must
// outlive it); `encrypted` (when given) tells whether it was one.
Result<BackupDocument> read_document(std::string& backup_text, std::optional<std::string_view> password,
                                     bool* encrypted = nullptr) {
    KF_TRY_ASSIGN(const bool opened, backup_envelope::open_in_place(backup_text, password, kBackupSizeLimit));
    if (encrypted != nullptr) {
        *encrypted = opened;
    }
    return read_backup_document(backup_text);
}

}  // namespace

Result<BackupPreview> preview_backup(AppState& state, std::string backup_text,
                                     std::optional<std::string_view> password) {
    const crypto::WipeOnExit wipe(backup_text);
    bool encrypted = false;
    KF_TRY_ASSIGN(const BackupDocument document, read_document(backup_text, password, &encrypted));
    KF_TRY_ASSIGN(const StoredView here, state.database->stored_view());
    return preview_of(document, here, encrypted);
}

Result<RestoreSummary> restore_backup(AppState& state, std::string backup_text, RestoreMode mode,
                                      std::optional<std::string_view> password,
                                      std::optional<std::string_view> master_password) {
    if (mode == RestoreMode::Replace) {
        if (!master_password || master_password->empty()) {
            return fail(AppError::argument("restore_backup", "masterPassword", "以替换方式恢复须输入主密码"));
        }
        KF_TRY(check_master_password(state, *master_password));
    }
    const crypto::WipeOnExit wipe(backup_text);
    KF_TRY_ASSIGN(const BackupDocument document, read_document(backup_text, password));
    KF_TRY_ASSIGN(const SafetyCopy copy,
                  state.safety_copies.take(*state.database, SafetyCopyReason::Restore));
    KF_TRY_ASSIGN(RestoreSummary summary,
                  restore_rows(*state.database, document.rows, document.files, mode,
                               latest_believable_stamp(std::chrono::system_clock::now())));
    summary.mode = mode == RestoreMode::Replace ? "replace" : "merge";
    summary.safety_copy = copy.file_name;
    return summary;
}

}  // namespace kinfolio::commands
