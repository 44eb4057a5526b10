/*
 * Takes and releases an flock on a file beside the database. acquire() opens that file, tries the
 * lock once without waiting, and hands the descriptor to a DatabaseLock, whose lifetime is then
 * the lock's. Moving passes the descriptor on, and the destructor closes it but leaves the file on
 * disk.
 */
#include "instance/database_lock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kinfolio::instance {

// += extends the file name itself, so "a.db" gives "a.db.lock"; /= would make a path below the
// database.
std::filesystem::path lock_file_for(const std::filesystem::path& database) {
    std::filesystem::path lock = database;
    lock += ".lock";
    return lock;
}

std::expected<DatabaseLock, LockFailure> DatabaseLock::acquire(const std::filesystem::path& database,
                                                               LockMode mode) {
    const std::filesystem::path path = lock_file_for(database);
    // O_CLOEXEC matters because a descriptor inherited by a started program would keep the lock
    // held after this process closed its own.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && mode == LockMode::Shared && (errno == EACCES || errno == EROFS)) {
        // A reader in a folder it cannot write to: an existing lock file is
        // still honoured; without one, no window (which creates it) holds
        // the database.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            return DatabaseLock(-1);
    }
    if (fd < 0) {
        return std::unexpected(
            LockFailure{false, "cannot open " + path.string() + ": " + std::strerror(errno)});
    }
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK instead of blocking the
    // caller.
    const int operation = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, because close() may overwrite errno before it is examined.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::unexpected(LockFailure{true, path.string() + " is held"});
        return std::unexpected(
            LockFailure{false, "cannot lock " + path.string() + ": " + std::strerror(error)});
    }
    return DatabaseLock(fd);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
    if (this != &other) {
        // Closing gives up the lock held so far, which must happen before fd_ is overwritten or
        // that descriptor would leak.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DatabaseLock::~DatabaseLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace kinfolio::instance
