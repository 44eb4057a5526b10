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
// safety_copy_names, owner-only (folder 0700, files 0600). Only files named
// in that form that hold a whole database are ever listed, read or removed;
// anything else in the folder is left alone, except the unfinished copies
// this class writes under a temporary name (see take()).
class SafetyCopies {
public:
    // How many copies holding family data pruning keeps (see take()).
    static constexpr std::size_t kKept = 10;
    static constexpr std::string_view kFolderName = "backups";
    // A copy is written under a name starting with this, then renamed.
    static constexpr std::string_view kPartialPrefix = ".kinfolio-partial-";
    // The local time a copy is named with comes from here (tests fix it).
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Removes a file, as unlink(2) does (tests make it fail).
    using Remove = std::function<int(const char* path)>;
    // Where a copy that pruning could not remove is reported: one line each.
    using Report = std::function<void(const std::string& line)>;

    struct Hooks {
        Clock clock = std::chrono::system_clock::now;
        Remove remove;  // ::unlink when empty
        Report report;  // standard error when empty
    };

    // Without a folder: taking a copy fails, so nothing that needs one runs.
    SafetyCopies() = default;
    explicit SafetyCopies(std::filesystem::path folder, Clock clock = std::chrono::system_clock::now);
    SafetyCopies(std::filesystem::path folder, Hooks hooks);

    // The copies of the database at `database_path`: the folder "backups" beside it.
    static SafetyCopies beside(const std::filesystem::path& database_path);

    const std::filesystem::path& folder() const { return folder_; }

    // Writes a consistent copy of `database` (Database::copy_to), creating
    // the folder (0700) when missing and refusing one that is a symbolic
    // link, not a folder or not this user's. Takes are serialized over
    // processes by a lock on the folder; under it, unfinished copies an
    // ended process left (kPartialPrefix) are removed first. The copy is
    // written to a new temporary file (0600), flushed to disk, checked to be
    // a whole database, and only then renamed to its name (never over an
    // existing file) and the folder flushed: a copy is listed whole or not
    // at all. Its sequence number is one above the highest listed.
    //
    // Then pruning keeps the copy just taken, the newest kKept copies that
    // hold family data (Database::copy_holds_family_data; one that cannot
    // be read counts as holding data), and the newest copy of each reason;
    // every other listed copy is removed. So copies of an empty database
    // never push out the family's data: at most the newest of them stay. A
    // copy that cannot be removed stays and is reported (Hooks::report),
    // the take still succeeds.
    //
    // Fails with SafetyCopyFailed when the copy cannot be written, leaving
    // no file behind.
    Result<SafetyCopy> take(const Database& database, SafetyCopyReason reason) const;

    // The copies, newest first (by sequence; older names by the time in the
    // name, then their number): regular files holding a whole database
    // (the page count in their header fills the file), symbolic links, empty
    // and cut-off files left out. No folder: none.
    Result<std::vector<SafetyCopy>> list() const;

    // The copy named `file_name` (one that list() gives), loaded with
    // Database::load_copy; the file is not changed. BadBackup when it is not
    // a valid copy name, not a whole database, or cannot be read.
    Result<std::unique_ptr<Database>> load(std::string_view file_name) const;

private:
    struct Entry {
        safety_copy_names::Name name;
        SafetyCopy copy;
    };
    Result<std::vector<Entry>> entries() const;
    void remove_beyond_kept() const;
    int remove(const std::filesystem::path& path) const;
    void report(const std::string& line) const;

    std::filesystem::path folder_;
    Hooks hooks_;
};

}  // namespace kinfolio
