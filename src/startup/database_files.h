#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kinfolio::startup {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }

private:
    int fd_;
};

// "无法打开数据库: <path>: <the system's text for error>".
std::string system_error(const std::filesystem::path& path, int error);

// The database file and its journals ("-wal", "-shm") in the folder open
// as `directory_fd`: each absent, or a regular file owned by this user.
// Each name is examined without following a link at that name, so a
// symbolic link is refused, not followed. A refusal names the file.
std::expected<void, std::string> check_database_files(int directory_fd,
                                                      const std::filesystem::path& database);

// The same checks for a database given by its path: its folder must exist
// (it is reached as the path says, links included), the files in it are
// checked as above.
std::expected<void, std::string> check_database_files(const std::filesystem::path& database);

}  // namespace kinfolio::startup
