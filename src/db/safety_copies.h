#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/safety_copy_names.h"
#include "errors/app_error.h"

namespace kinfolio {

using SafetyCopyReason = safety_copy_names::Reason;

// One safety copy as listed.
struct SafetyCopy {
    std::string file_name;
    std::string taken_at;  // local "YYYY-MM-DD HH:MM:SS", from the name
    uint64_t size_bytes = 0;
    SafetyCopyReason reason = SafetyCopyReason::Wipe;
};

// The copies of the whole database the app writes before it replaces or
// deletes data (a wipe, a restore): plain SQLite files in one folder,
// "backups" beside the database (inside the data directory), named by
// safety_copy_names, owner-only (folder 0700, files 0600), the newest kKept
// kept. Only files named in that form are ever listed, read or removed;
// anything else in the folder is left alone.
class SafetyCopies {
public:
    static constexpr std::size_t kKept = 10;
    static constexpr std::string_view kFolderName = "backups";
    // The local time a copy is named with comes from here (tests fix it).
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Without a folder: taking a copy fails, so nothing that needs one runs.
    SafetyCopies() = default;
    explicit SafetyCopies(std::filesystem::path folder, Clock clock = std::chrono::system_clock::now);

    // The copies of the database at `database_path`: the folder "backups" beside it.
    static SafetyCopies beside(const std::filesystem::path& database_path);

    const std::filesystem::path& folder() const { return folder_; }

    // Writes a consistent copy of `database` (Database::copy_to) under a new
    // name, creating the folder (0700) when missing and refusing one that is
    // a symbolic link, not a folder or not this user's; a second copy in the
    // same second gets the next sequence number. The file is created 0600
    // without following links, never over an existing file, and flushed to
    // disk with its folder before this returns. Then all but the newest
    // kKept copies are removed (a copy that cannot be removed stays). Fails
    // with SafetyCopyFailed when the copy cannot be written, leaving no file
    // behind.
    Result<SafetyCopy> take(const Database& database, SafetyCopyReason reason) const;

    // The copies, newest first (by the time in the name, then its sequence):
    // regular files only, symbolic links left out. No folder: none.
    Result<std::vector<SafetyCopy>> list() const;

    // The copy named `file_name` (one that list() gives), loaded with
    // Database::load_copy; the file is not changed. BadBackup when it is not
    // a valid copy name or the copy cannot be read.
    Result<std::unique_ptr<Database>> load(std::string_view file_name) const;

private:
    struct Entry {
        safety_copy_names::Name name;
        SafetyCopy copy;
    };
    Result<std::vector<Entry>> entries() const;
    void remove_beyond_kept() const;

    std::filesystem::path folder_;
    Clock clock_ = std::chrono::system_clock::now;
};

}  // namespace kinfolio
