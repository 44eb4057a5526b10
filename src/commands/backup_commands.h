#pragma once

#include "commands/app_state.h"
#include "commands/replies.h"

namespace kinfolio::commands {

// The export_data command's result: the backup document (backup_document.h)
// as one JSON string. Members in list order (the default first, then oldest
// first); each member's vital signs and records, newest first, grouped in
// member order. The rows are read as one snapshot (Database::read_backup);
// when they cannot all be read the export fails with Storage saying so, and
// no document is made. The dispatcher checks the lock first.
Result<JsonText> export_data(AppState& state);

// The same document sealed under `password` (crypto/backup_envelope.h), the
// envelope's text as one JSON string. An empty password is refused as an
// argument error; the password is never stored.
Result<JsonText> export_encrypted_backup(AppState& state, std::string_view password);

// Takes a safety copy of the database first (a copy that cannot be written
// stops the wipe with SafetyCopyFailed, nothing deleted), then empties all
// five tables (the master-key row included) in one transaction and locks. On a store failure nothing is
// deleted, or (a failed WAL checkpoint after the deletion) the rows are gone but the answer is still a
// failure; the lock state is unchanged either way.
Result<void> wipe_all_data(AppState& state);

}  // namespace kinfolio::commands
