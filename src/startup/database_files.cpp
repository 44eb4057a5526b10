/*
 * Vets the database file and its journals before they are used, and builds the message for a
 * failed system call. The overload taking a path opens the folder and hands its descriptor to the
 * other one, which runs check_one() for each name and stops at the first refusal.
 */
#include "startup/database_files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kinfolio::startup {
namespace {

std::expected<void, std::string> check_one(int directory_fd, const std::filesystem::path& path) {
    struct stat info {};
    // Only the last path component is looked up, inside the open folder; the full path serves the
    // messages.
    if (::fstatat(directory_fd, path.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return std::unexpected(system_error(path, errno));
    }
    if (S_ISLNK(info.st_mode))
        return std::unexpected("数据库文件是符号链接，拒绝使用: " + path.string());
    if (!S_ISREG(info.st_mode))
        return std::unexpected("数据库文件不是普通文件，拒绝使用: " + path.string());
    if (info.st_uid != ::geteuid())
        return std::unexpected("数据库文件属于其他用户，拒绝使用: " + path.string());
    return {};
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string system_error(const std::filesystem::path& path, int error) {
    return "无法打开数据库: " + path.string() + ": " + std::strerror(error);
}

std::expected<void, std::string> check_database_files(int directory_fd,
                                                      const std::filesystem::path& database) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path path = database;
        // `+=` appends without a separator, giving kinfolio.db-wal; `/=` would name an entry
        // beneath the database file.
        path += suffix;
        if (auto checked = check_one(directory_fd, path); !checked)
            return checked;
    }
    return {};
}

std::expected<void, std::string> check_database_files(const std::filesystem::path& database) {
    // A bare "kinfolio.db" has an empty parent path, which open() would reject; made absolute, it
    // yields the current directory.
    const std::filesystem::path absolute = std::filesystem::absolute(database);
    const std::filesystem::path folder = absolute.parent_path();
    const FileDescriptor directory_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory_fd.get() < 0)
        return std::unexpected(system_error(database, errno));
    return check_database_files(directory_fd.get(), database);
}

}  // namespace kinfolio::startup
