#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kinfolio::instance {

// How a process holds a database. The window holds it alone; any number of
// kinfolio-cmd runs may share it with each other, but not with a window.
enum class LockMode { Exclusive, Shared };

struct LockFailure {
    // True when another process holds the lock (the database is in use);
    // false when the lock file itself could not be opened.
    bool held_elsewhere = false;
    std::string message;
};

// An advisory lock (flock) on "<database>.lock", held until the object is
// destroyed or the process ends. The lock file is created owner-only, is
// never followed when it is a symbolic link, and holds no data. A shared
// holder that may not create the file in the database's folder goes without
// it when it does not exist (no window can then hold it).
class DatabaseLock {
public:
    static std::expected<DatabaseLock, LockFailure> acquire(const std::filesystem::path& database,
                                                            LockMode mode);

    DatabaseLock(DatabaseLock&& other) noexcept;
    DatabaseLock& operator=(DatabaseLock&& other) noexcept;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock();

private:
    explicit DatabaseLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The lock file that guards `database`.
std::filesystem::path lock_file_for(const std::filesystem::path& database);

}  // namespace kinfolio::instance
