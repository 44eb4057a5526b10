/*
 * Reads the backup rows into a JSON reply, plain or sealed under a password, and empties the
 * database on request. Each export reads its rows before building any text. The wipe runs copy,
 * deletion, lock in that order, so the lock is reached only once both store steps succeed.
 */
#include "commands/backup_commands.h"

#include "backup/envelope.h"
#include "backup/writer.h"
#include "models/json_text.h"

namespace kinfolio::commands {

Result<JsonText> export_data(AppState& state) {
    KF_TRY_ASSIGN(const FamilyRows rows, state.database->read_backup());
    return JsonText{backup_document_json_string(rows)};
}

Result<JsonText> export_encrypted_backup(AppState& state, std::string_view password) {
    if (password.empty()) {
        return fail(AppError::argument("export_encrypted_backup", "password", "备份密码不能为空"));
    }
    KF_TRY_ASSIGN(const FamilyRows rows, state.database->read_backup());
    KF_TRY_ASSIGN(const std::string envelope, backup_envelope::seal(backup_document_text(rows), password));
    std::string text;
    // Room for two quotes plus an eighth for escapes: an 800-byte envelope reserves 902 bytes.
    // More escapes only make the string grow.
    text.reserve(envelope.size() + envelope.size() / 8 + 2);
    json_text::Output out(text);
    json_text::write_string(out, envelope);
    return JsonText{std::move(text)};
}

Result<void> wipe_all_data(AppState& state) {
    KF_TRY(state.safety_copies.take(*state.database, SafetyCopyReason::Wipe));
    KF_TRY(state.database->wipe_all());
    state.lock_state.lock();
    return {};
}

}  // namespace kinfolio::commands
