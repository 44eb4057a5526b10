#include "commands/backup_commands.h"

#include "backup/envelope.h"
#include "backup/writer.h"
#include "models/json_text.h"

namespace kinfolio::commands {

Result<JsonText> export_data(AppState& state) {
    KF_TRY_ASSIGN(FamilyRows rows, state.database->read_backup());
    return JsonText{backup_document_json_string(std::move(rows))};
}

Result<JsonText> export_encrypted_backup(AppState& state, std::string_view password) {
    if (password.empty()) {
        return fail(AppError::argument("export_encrypted_backup", "password", "备份密码不能为空"));
    }
    KF_TRY_ASSIGN(FamilyRows rows, state.database->read_backup());
    // The document is written with room for its envelope and sealed where it
    // lies, straight into the answer's JSON string.
    std::string text = backup_document_text(std::move(rows), backup_envelope::room_to_seal);
    KF_TRY(backup_envelope::seal_in_place(text, password, backup_envelope::Form::JsonString));
    return JsonText{std::move(text)};
}

Result<void> wipe_all_data(AppState& state) {
    KF_TRY(state.safety_copies.take(*state.database, SafetyCopyReason::Wipe));
    KF_TRY(state.database->wipe_all());
    state.lock_state.lock();
    return {};
}

}  // namespace kinfolio::commands
