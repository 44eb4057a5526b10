#pragma once

#include <string_view>

#include "commands/app_state.h"
#include "models/backup.h"
#include "models/backup_reports.h"

namespace kinfolio::commands {

// The preview_backup and restore_backup commands on a plain backup text (the
// document export_data writes). Each first reads and checks the whole text
// (read_backup_document, models/backup.h): a text it refuses is a BadBackup
// error saying what is wrong and where, and nothing is written. The
// dispatcher checks the lock first.

// What the backup holds, per member, and how many of its ids are stored
// here; changes nothing. `encrypted` is false (the text is plain). Problems
// it notes (a restore still goes ahead): no members at all (a replace would
// leave no data), more than one default member.
Result<BackupPreview> preview_backup(AppState& state, std::string_view backup_text);

// Writes the backup's rows in one transaction (Database::restore describes
// both modes) and says what it did; `safety_copy` is "" (none taken). Fails,
// with nothing changed, when the text is refused or the store refuses any
// of its rows.
Result<RestoreSummary> restore_backup(AppState& state, std::string_view backup_text, RestoreMode mode);

}  // namespace kinfolio::commands
