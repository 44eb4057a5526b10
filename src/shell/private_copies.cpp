/*
 * Hands out private file copies from a directory that is made on first use. The first write
 * creates the base directory; every write then makes a numbered subfolder holding one file and
 * returns that file's path. Writes share the directory name and the counter, and the destructor
 * deletes the whole tree, so returned paths die with the object.
 */
#include "shell/private_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/download_names.h"

namespace kinfolio::shell {

PrivateCopies::~PrivateCopies() {
    if (!directory_.empty()) {
        // The error_code form reports failure without throwing a filesystem_error, which would end
        // the program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::expected<std::string, std::string> PrivateCopies::write(std::string_view file_name,
                                                             std::string_view bytes) {
    if (directory_.empty()) {
        if (parent_.empty()) {
            return std::unexpected(std::string("没有可存放临时副本的目录"));
        }
        std::string pattern = parent_ + "/kinfolio-open-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
        buffer.push_back('\0');
        // mkdtemp makes the directory 0700.
        if (mkdtemp(buffer.data()) == nullptr) {
            return std::unexpected("无法创建临时目录: " + std::string(std::strerror(errno)));
        }
        // Set only after success, so a failed attempt leaves it empty and the next write tries
        // again.
        directory_ = buffer.data();
    }
    // Each copy in a numbered folder of its own, so two files of one name do not meet.
    const std::string folder = directory_ + "/" + std::to_string(++written_);
    if (mkdir(folder.c_str(), 0700) != 0) {
        return std::unexpected("无法创建临时目录: " + std::string(std::strerror(errno)));
    }
    std::string name = safe_download_name(file_name);
    // A name ".x" becomes "_.x".
    if (name.starts_with('.')) {
        name.insert(0, "_");
    }
    std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected("无法写入临时副本: " + std::string(std::strerror(errno)));
    }
    // The umask can only take bits away from open's mode; fchmod sets exactly 0600.
    bool done = fchmod(fd, 0600) == 0;
    std::size_t offset = 0;
    while (done && offset < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + offset, bytes.size() - offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A short write just advances the offset; zero or an error ends the loop as failure.
        done = count > 0;
        offset += done ? static_cast<std::size_t>(count) : 0;
    }
    // close comes first in the expression, so the descriptor is released even after a failed
    // write.
    done = close(fd) == 0 && done;
    if (!done) {
        unlink(path.c_str());
        return std::unexpected(std::string("无法写入临时副本"));
    }
    return path;
}

}  // namespace kinfolio::shell
