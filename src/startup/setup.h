#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "instance/database_lock.h"
#include "startup/data_directory.h"

namespace kinfolio::startup {

// The one start-up of the window and of kinfolio-cmd, in two steps: claim
// the database (checks and the instance lock), then open it.

// A database this process may open, with its instance lock held for as long
// as this lives.
struct ClaimedDatabase {
    std::filesystem::path directory;  // the folder holding the database
    std::filesystem::path database;   // the database file
    instance::DatabaseLock lock;
};

struct ClaimFailure {
    // True when another holder has the database (a window, or for a window
    // also a kinfolio-cmd run).
    bool in_use = false;
    std::filesystem::path directory;  // empty when none could be resolved
    std::string message;
};

// Both claims first set the process's file-creation mask to 077, so that
// every file this process creates from then on (the database, its
// journals, the lock file, safety copies, saved backups) is owner-only.

// The window's claim: resolves the data directory from `sources`, prepares
// it (see prepare_data_directory) and takes the database's lock alone.
std::expected<ClaimedDatabase, ClaimFailure> claim_data_directory(const HomeSources& sources,
                                                                  std::string_view app_id);

// kinfolio-cmd's claim of the database file it is given: the path must be
// valid UTF-8, its folder must exist, and the file and its journals must
// pass check_database_files (no symbolic link, regular files of this user);
// then the lock is taken shared, which a window holding it refuses
// (in_use, "数据库正被 Mendora 窗口使用，请先关闭窗口: <path>").
std::expected<ClaimedDatabase, ClaimFailure> claim_database_file(const std::filesystem::path& database);

// Opens a claimed database (its path must be valid UTF-8) read-write, or
// read-only when it can be read but not written (a full disk, a read-only
// file), saying so on standard error. Returns the new AppState (locked),
// whose safety copies go to "backups" beside the database, or
// Database::open's "message: cause".
std::expected<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& database);

}  // namespace kinfolio::startup
