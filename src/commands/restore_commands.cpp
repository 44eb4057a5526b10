#include "commands/restore_commands.h"

#include <future>
#include <utility>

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
    if (mode == RestoreMode::Replace && (!master_password || master_password->empty())) {
        return fail(AppError::argument("restore_backup", "masterPassword", "以替换方式恢复须输入主密码"));
    }
    const crypto::WipeOnExit wipe(backup_text);
    // The master password's check (two Argon2id runs) and the reading of
    // the backup need nothing of each other, so they run side by side; a
    // wrong password is still answered before anything the backup holds.
    std::future<Result<void>> password_checked;
    if (mode == RestoreMode::Replace) {
        password_checked =
            std::async(std::launch::async | std::launch::deferred,
                       [&state, master = *master_password] { return check_master_password(state, master); });
    }
    Result<BackupDocument> read = read_document(backup_text, password);
    if (password_checked.valid()) {
        KF_TRY(password_checked.get());
    }
    KF_TRY_ASSIGN(const BackupDocument document, std::move(read));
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
