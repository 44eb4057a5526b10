/*
 * Picks the folder the application keeps its data in and makes it private to the user.
 * home_sources() gathers the candidates, resolve_data_directory() chooses among them without
 * touching the disk, and prepare_data_directory() creates or checks the chosen folder. Failures
 * come back as finished message texts.
 */
#include "startup/data_directory.h"

#include "startup/database_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kinfolio::startup {
namespace {

// The value when it is an absolute path, else null.
const std::string* usable(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/' ? &*value : nullptr;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

// getpwuid_r puts the strings that `entry` points to into `buffer`, so the home is copied out
// before the buffer goes away. sysconf may answer -1 for the size, hence the fallback.
std::optional<std::string> passwd_home() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

}  // namespace

// `app_id` must be relative, because appending an absolute path with `/` would discard the base.
// With XDG_DATA_HOME "data" and HOME "/home/u", the first is skipped as relative and the base is
// /home/u/.local/share.
std::expected<std::filesystem::path, std::string> resolve_data_directory(const HomeSources& sources,
                                                                         std::string_view app_id) {
    if (const std::string* xdg_data_home = usable(sources.xdg_data_home))
        return std::filesystem::path(*xdg_data_home) / app_id;
    const std::string* home = usable(sources.home);
    if (home == nullptr)
        home = usable(sources.passwd_home);
    if (home == nullptr)
        return std::unexpected(std::string(kNoDataDirectory));
    return std::filesystem::path(*home) / ".local" / "share" / app_id;
}

HomeSources home_sources() {
    HomeSources sources{environment("XDG_DATA_HOME"), environment("HOME"), std::nullopt};
    // The password database is the last resort; asking it may go through
    // NSS (a socket, a file), so it is only asked when it would be used.
    if (usable(sources.xdg_data_home) == nullptr && usable(sources.home) == nullptr)
        sources.passwd_home = passwd_home();
    return sources;
}

std::expected<void, std::string> prepare_data_directory(const std::filesystem::path& directory) {
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return std::unexpected(system_error(directory, errno));
        // A failure here is left to the mkdir below, which then fails too and supplies the error.
        std::error_code ignored;
        if (directory.has_parent_path())
            std::filesystem::create_directories(directory.parent_path(), ignored);
        // EEXIST means the name appeared after the lstat; it goes through the same checks as a
        // directory found at the start.
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(system_error(directory, errno));
        }
    }
    // Opened without following a link, then checked through the open
    // descriptor, so what is checked is what is used.
    const FileDescriptor directory_fd(
        ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory_fd.get() < 0) {
        // Saved first, since the lstat that tells a link from other failures may overwrite errno.
        const int error = errno;
        if (::lstat(directory.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return std::unexpected("数据目录是符号链接，拒绝使用: " + directory.string());
        }
        return std::unexpected(system_error(directory, error));
    }
    if (::fstat(directory_fd.get(), &info) != 0)
        return std::unexpected(system_error(directory, errno));
    if (info.st_uid != ::geteuid()) {
        return std::unexpected("数据目录属于其他用户，拒绝使用: " + directory.string());
    }
    // Checked before the mode changes, so a refused directory keeps its permissions.
    if (auto checked = check_database_files(directory_fd.get(), directory / kDatabaseFileName); !checked)
        return checked;
    // 0755 & 0077 is 0055, so such a directory becomes 0700; 0700 gives 0 and is left alone.
    if ((info.st_mode & 0077) != 0 && ::fchmod(directory_fd.get(), 0700) != 0) {
        return std::unexpected(system_error(directory, errno));
    }
    return {};
}

}  // namespace kinfolio::startup
