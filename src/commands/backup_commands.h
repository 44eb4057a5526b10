#pragma once

#include "commands/app_state.h"
#include "commands/replies.h"

namespace kinfolio::commands {

// The export_data command's result: the backup document as one JSON string,
// its text escaped as the string's inside while it is written (no second
// copy). The document is {"format_version": 2, "medical_records": [...],
// "members": [...], "vital_signs": [...]} (the version is
// kBackupFormatVersion, models/backup.h), every object's keys in ascending byte order, two
// spaces of indentation, no newline at the end. Members in list order (the
// default first, then oldest first); each member's vital signs and records,
// newest first, grouped in member order. The rows are read as one snapshot
// (Database::read_backup); when they cannot all be read the export fails
// with Storage saying so, and no document is made. The dispatcher checks the
// lock first.
Result<JsonText> export_data(AppState& state);

// Empties all five tables (the master-key row included) in one transaction
// and then locks. On a store failure nothing is deleted, or (a failed WAL
// checkpoint after the deletion) the rows are gone but the answer is still
// a failure; the lock state is unchanged either way.
Result<void> wipe_all_data(AppState& state);

}  // namespace kinfolio::commands
