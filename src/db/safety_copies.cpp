#include "db/safety_copies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace kinfolio {
namespace {

namespace names = safety_copy_names;

// An open file descriptor, closed when dropped.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string system_message(int error) {
    return std::strerror(error);
}

AppError copy_failed(const std::string& detail) {
    return AppError::safety_copy_failed(detail);
}

names::LocalTime local_time(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// Whether the folder at `path` is usable: a real folder (not a link) of this
// user. A missing one is `exists = false`.
struct FolderState {
    bool exists = false;
    mode_t mode = 0;
};

Result<FolderState> inspect_folder(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return FolderState{};
        }
        return fail(
            AppError::storage("无法读取安全副本目录 " + path.string() + ": " + system_message(errno)));
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        return fail(
            AppError::storage("安全副本目录 " + path.string() + " 不是一个目录（或是符号链接），已拒绝使用"));
    }
    if (info.st_uid != ::geteuid()) {
        return fail(AppError::storage("安全副本目录 " + path.string() + " 不属于当前用户，已拒绝使用"));
    }
    return FolderState{true, info.st_mode};
}

// The folder, created 0700 when missing (set explicitly, whatever the
// process's file-creation mask), and tightened to 0700 when group or others
// could reach it. The owner's own bits of an existing folder are left as
// they are: a folder the user made read-only refuses the copy.
Result<void> prepare_folder(const std::filesystem::path& path) {
    auto state = inspect_folder(path);
    if (!state) {
        return fail(copy_failed(state.error().payload()));
    }
    bool restrict = state->exists && (state->mode & 077) != 0;
    if (!state->exists) {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return fail(copy_failed("无法创建目录 " + path.string() + ": " + system_message(errno)));
        }
        state = inspect_folder(path);  // made now, or by someone else meanwhile
        if (!state || !state->exists) {
            return fail(copy_failed(state ? "无法创建目录 " + path.string() : state.error().payload()));
        }
        restrict = (state->mode & 07777) != 0700;
    }
    if (restrict && ::chmod(path.c_str(), 0700) != 0) {
        return fail(copy_failed("无法设置目录 " + path.string() + " 的权限: " + system_message(errno)));
    }
    return {};
}

// Flushes a folder's entries (a new file's name) to disk.
bool sync_folder(const std::filesystem::path& path) {
    const FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && ::fsync(folder.get()) == 0;
}

}  // namespace

SafetyCopies::SafetyCopies(std::filesystem::path folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

SafetyCopies SafetyCopies::beside(const std::filesystem::path& database_path) {
    return SafetyCopies(std::filesystem::absolute(database_path).parent_path() / kFolderName);
}

Result<std::vector<SafetyCopies::Entry>> SafetyCopies::entries() const {
    std::vector<Entry> found;
    if (folder_.empty()) {
        return found;
    }
    KF_TRY_ASSIGN(const FolderState state, inspect_folder(folder_));
    if (!state.exists) {
        return found;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string file_name = it->path().filename().string();
        const auto name = names::parse(file_name);
        if (!name) {
            continue;
        }
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;  // gone meanwhile, a link, or not a file
        }
        found.push_back({*name,
                         {file_name, names::display_time(name->taken), static_cast<uint64_t>(info.st_size),
                          name->reason}});
    }
    if (error) {
        return fail(AppError::storage("无法读取安全副本目录 " + folder_.string() + ": " + error.message()));
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.name.order() != b.name.order()) {
            return a.name.order() > b.name.order();
        }
        return a.copy.file_name > b.copy.file_name;
    });
    return found;
}

Result<std::vector<SafetyCopy>> SafetyCopies::list() const {
    KF_TRY_ASSIGN(std::vector<Entry> found, entries());
    std::vector<SafetyCopy> copies;
    copies.reserve(found.size());
    for (Entry& entry : found) {
        copies.push_back(std::move(entry.copy));
    }
    return copies;
}

Result<SafetyCopy> SafetyCopies::take(const Database& database, SafetyCopyReason reason) const {
    if (folder_.empty()) {
        return fail(copy_failed("未设置安全副本目录"));
    }
    KF_TRY(prepare_folder(folder_));
    auto existing = entries();
    if (!existing) {
        return fail(copy_failed(existing.error().payload()));
    }

    // The next sequence number of this second, over copies of any reason,
    // so that the order of the names is the order they were taken in.
    names::Name name{local_time(clock_()), 1, reason};
    for (const Entry& entry : *existing) {
        if (entry.name.taken == name.taken) {
            name.sequence = std::max(name.sequence, entry.name.sequence + 1);
        }
    }
    // Exclusive creation: never over an existing file, never through a link.
    int fd = -1;
    std::filesystem::path path;
    for (; name.sequence <= names::kMaxSequence; ++name.sequence) {
        path = folder_ / names::format(name);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const std::string why =
            name.sequence > names::kMaxSequence ? "同一秒内的副本过多" : system_message(errno);
        return fail(copy_failed("无法创建文件 " + path.string() + ": " + why));
    }
    const FileDescriptor file(fd);

    // Removes the unfinished copy and says why it failed.
    auto abandon = [&](const std::string& detail) {
        ::unlink(path.c_str());
        return fail(copy_failed(detail));
    };
    if (::fchmod(file.get(), 0600) != 0) {
        return abandon("无法设置文件 " + path.string() + " 的权限: " + system_message(errno));
    }
    if (auto copied = database.copy_to(path.string()); !copied) {
        return abandon("无法写入 " + path.string() + ": " + copied.error().payload());
    }
    // SQLite does not flush the file VACUUM INTO writes; this descriptor
    // reaches the same file.
    struct stat info {};
    if (::fsync(file.get()) != 0 || ::fstat(file.get(), &info) != 0) {
        return abandon("无法将 " + path.string() + " 写入磁盘: " + system_message(errno));
    }
    if (!sync_folder(folder_)) {
        return abandon("无法将目录 " + folder_.string() + " 写入磁盘: " + system_message(errno));
    }
    remove_beyond_kept();
    return SafetyCopy{names::format(name), names::display_time(name.taken),
                      static_cast<uint64_t>(info.st_size), reason};
}

void SafetyCopies::remove_beyond_kept() const {
    const auto found = entries();
    if (!found) {
        return;
    }
    for (std::size_t i = kKept; i < found->size(); ++i) {
        // A copy that cannot be removed stays; the next copy tries again.
        ::unlink((folder_ / (*found)[i].copy.file_name).c_str());
    }
}

Result<std::unique_ptr<Database>> SafetyCopies::load(std::string_view file_name) const {
    if (!names::parse(file_name)) {
        return fail(AppError::bad_backup("没有名为 " + std::string(file_name) + " 的安全副本"));
    }
    KF_TRY_ASSIGN(const FolderState state, inspect_folder(folder_));
    if (!state.exists) {
        return fail(AppError::bad_backup("没有名为 " + std::string(file_name) + " 的安全副本"));
    }
    auto database = Database::load_copy((folder_ / file_name).string());
    if (!database) {
        return fail(AppError::bad_backup("安全副本 " + std::string(file_name) +
                                         " 无法读取: " + database.error().describe()));
    }
    return std::move(*database);
}

}  // namespace kinfolio
