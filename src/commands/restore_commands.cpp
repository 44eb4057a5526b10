#include "commands/restore_commands.h"

#include <memory>

#include "backup/envelope.h"
#include "backup/preview.h"
#include "backup/restore.h"
#include "commands/master_password_commands.h"

namespace kinfolio::commands {

namespace {

// A backup's document and, when it came in an envelope, the text opened
// from it, which the document's files refer to.
struct OpenedBackup {
    std::unique_ptr<std::string> opened;
    BackupDocument document;
    bool encrypted = false;
};

// The backup's document, opened from its envelope first when it has one.
Result<OpenedBackup> read_document(std::string_view backup_text, std::optional<std::string_view> password) {
    OpenedBackup backup;
    KF_TRY_ASSIGN(std::optional<std::string> decrypted,
                  backup_envelope::open(backup_text, password, kBackupSizeLimit));
    backup.encrypted = decrypted.has_value();
    if (decrypted) {
        backup.opened = std::make_unique<std::string>(std::move(*decrypted));
    }
    KF_TRY_ASSIGN(backup.document, read_backup_document(backup.opened ? *backup.opened : backup_text));
    return backup;
}

}  // namespace

Result<BackupPreview> preview_backup(AppState& state, std::string_view backup_text,
                                     std::optional<std::string_view> password) {
    KF_TRY_ASSIGN(const OpenedBackup backup, read_document(backup_text, password));
    KF_TRY_ASSIGN(const StoredView here, state.database->stored_view());
    return preview_of(backup.document, here, backup.encrypted);
}

Result<RestoreSummary> restore_backup(AppState& state, std::string_view backup_text, RestoreMode mode,
                                      std::optional<std::string_view> password,
                                      std::optional<std::string_view> master_password) {
    if (mode == RestoreMode::Replace) {
        if (!master_password || master_password->empty()) {
            return fail(AppError::argument("restore_backup", "masterPassword", "以替换方式恢复须输入主密码"));
        }
        KF_TRY(check_master_password(state, *master_password));
    }
    KF_TRY_ASSIGN(const OpenedBackup backup, read_document(backup_text, password));
    KF_TRY_ASSIGN(const SafetyCopy copy,
                  state.safety_copies.take(*state.database, SafetyCopyReason::Restore));
    KF_TRY_ASSIGN(RestoreSummary summary,
                  restore_rows(*state.database, backup.document.rows, backup.document.files, mode,
                               latest_believable_stamp(std::chrono::system_clock::now())));
    summary.mode = mode == RestoreMode::Replace ? "replace" : "merge";
    summary.safety_copy = copy.file_name;
    return summary;
}

}  // namespace kinfolio::commands
