#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backup/reports.h"
#include "backup/restore.h"
#include "commands/app_state.h"

namespace kinfolio::commands {

// The preview_backup and restore_backup commands on a backup text: the plain
// document export_data writes, or that document in the envelope of
// export_encrypted_backup (backup/envelope.h), opened first with
// `password`: an envelope without one is BackupPasswordNeeded, one the
// password does not open (or a changed file) BackupPasswordWrong. Each then
// reads and checks the whole document (read_backup_document,
// backup/document.h): a text it refuses is a BadBackup error saying what is
// wrong and where, and nothing is written. The dispatcher checks the lock
// first. Each takes the text over: an envelope is opened inside the text's
// own buffer, and the document's files are read from it where they lie; the
// text is wiped when the command ends.

// What the backup holds, per member, and how many of its ids are stored
// here (backup/preview.h); changes nothing.
Result<BackupPreview> preview_backup(AppState& state, std::string backup_text,
                                     std::optional<std::string_view> password);

// Replace first needs the master password (`master_password`, checked as
// unlock checks it, WrongPassword otherwise; an argument error when it is
// absent or empty); merge does not look at it. Then it takes a safety copy
// of the database (reason "restore"; a copy that cannot
// be written stops the restore with SafetyCopyFailed), then writes the
// backup's rows in one transaction (restore_rows, backup/restore.h, describes both modes)
// and says what it did, `safety_copy` naming the copy's file. A backup that
// is refused makes no copy. Fails, with nothing changed, when the text is
// refused or the store refuses any of its rows.
Result<RestoreSummary> restore_backup(AppState& state, std::string backup_text, RestoreMode mode,
                                      std::optional<std::string_view> password,
                                      std::optional<std::string_view> master_password);

}  // namespace kinfolio::commands
