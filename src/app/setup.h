#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/data_directory.h"
#include "commands/app_state.h"
#include "instance/database_lock.h"

namespace kinfolio::app {

// The data directory, prepared, with this process holding its database
// alone for as long as the lock lives.
struct ClaimedDirectory {
    std::filesystem::path directory;
    instance::DatabaseLock lock;
};

struct ClaimFailure {
    // True when another window (or a kinfolio-cmd run) holds the database.
    bool in_use = false;
    std::filesystem::path directory;  // empty when none could be resolved
    std::string message;
};

// Resolves the data directory from `sources`, prepares it (see
// prepare_data_directory) and takes the database's exclusive lock.
std::expected<ClaimedDirectory, ClaimFailure> claim_data_directory(const HomeSources& sources,
                                                                   std::string_view app_id);

// Opens "kinfolio.db" in a claimed directory. Returns the new AppState
// (locked), or Database::open's "message: cause".
std::expected<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& directory);

}  // namespace kinfolio::app
