#include "db/safety_copies.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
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

// Holds an exclusive lock (flock) on an open folder until dropped.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& path)
        : folder_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
        if (folder_.get() >= 0) {
            int result = 0;
            do {
                result = ::flock(folder_.get(), LOCK_EX);
            } while (result != 0 && errno == EINTR);
            locked_ = result == 0;
        }
    }
    bool locked() const { return locked_; }
    // Flushes the folder's entries (a new file's name) to disk.
    bool sync() const { return ::fsync(folder_.get()) == 0; }

private:
    FileDescriptor folder_;
    bool locked_ = false;
};

uint32_t big_endian(const unsigned char* bytes, std::size_t count) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Whether the file open as `fd` holds a whole SQLite database: its header
// is SQLite's, and the page count the header records (when it is current)
// times the page size is the file's size; else the size is a whole number
// of pages. An empty file, or one cut off part-way, is not.
bool is_whole_database(int fd, off_t size) {
    std::array<unsigned char, 100> header{};
    if (size < static_cast<off_t>(header.size()) ||
        ::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        std::memcmp(header.data(), "SQLite format 3", 16) != 0) {
        return false;
    }
    const uint32_t stored_page_size = big_endian(&header[16], 2);
    const uint32_t page_size = stored_page_size == 1 ? 65536 : stored_page_size;
    if (page_size < 512 || (page_size & (page_size - 1)) != 0) {
        return false;
    }
    const uint32_t change_counter = big_endian(&header[24], 4);
    const uint32_t page_count = big_endian(&header[28], 4);
    const uint32_t valid_for = big_endian(&header[92], 4);
    if (page_count != 0 && valid_for == change_counter) {
        return static_cast<uint64_t>(size) == static_cast<uint64_t>(page_count) * page_size;
    }
    return size % page_size == 0;
}

// The whole-database check of the regular file at `path` (not followed
// when it is a link); its size when it passes.
std::optional<uint64_t> whole_copy_size(const std::filesystem::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !is_whole_database(file.get(), info.st_size)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

}  // namespace

SafetyCopies::SafetyCopies(std::filesystem::path folder, Clock clock)
    : SafetyCopies(std::move(folder), Hooks{std::move(clock), {}, {}}) {}

SafetyCopies::SafetyCopies(std::filesystem::path folder, Hooks hooks)
    : folder_(std::move(folder)), hooks_(std::move(hooks)) {}

int SafetyCopies::remove(const std::filesystem::path& path) const {
    return hooks_.remove ? hooks_.remove(path.c_str()) : ::unlink(path.c_str());
}

void SafetyCopies::report(const std::string& line) const {
    if (hooks_.report) {
        hooks_.report(line);
    } else {
        std::cerr << line << '\n';
    }
}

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
        const auto size = whole_copy_size(it->path());
        if (!size) {
            continue;  // gone meanwhile, a link, not a file, or not a whole database
        }
        found.push_back({*name, {file_name, names::display_time(name->taken), *size, name->reason}});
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
    const FolderLock lock(folder_);
    if (!lock.locked()) {
        return fail(copy_failed("无法锁定目录 " + folder_.string() + ": " + system_message(errno)));
    }
    // Under the lock no other take is writing: a partial file is a leftover.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(kPartialPrefix) &&
            it->symlink_status(error).type() == std::filesystem::file_type::regular) {
            remove(it->path());
        }
    }
    auto existing = entries();
    if (!existing) {
        return fail(copy_failed(existing.error().payload()));
    }
    names::Name name{local_time(hooks_.clock()), 1, reason};
    for (const Entry& entry : *existing) {
        name.sequence = std::max(name.sequence, entry.name.sequence + 1);
    }

    // A new file of this process (mkstemp: created 0600, never over an
    // existing file or through a link).
    std::string partial = (folder_ / (std::string(kPartialPrefix) + "XXXXXX")).string();
    const FileDescriptor file(::mkstemp(partial.data()));
    if (file.get() < 0) {
        return fail(copy_failed("无法创建文件 " + partial + ": " + system_message(errno)));
    }
    // Removes the unfinished copy and says why it failed.
    auto abandon = [&](const std::string& detail) {
        remove(partial);
        return fail(copy_failed(detail));
    };
    if (::fchmod(file.get(), 0600) != 0) {
        return abandon("无法设置文件 " + partial + " 的权限: " + system_message(errno));
    }
    if (auto copied = database.copy_to(partial); !copied) {
        return abandon("无法写入 " + partial + ": " + copied.error().payload());
    }
    // SQLite does not flush the file VACUUM INTO writes; this descriptor
    // reaches the same file.
    struct stat info {};
    if (::fsync(file.get()) != 0 || ::fstat(file.get(), &info) != 0) {
        return abandon("无法将 " + partial + " 写入磁盘: " + system_message(errno));
    }
    if (!is_whole_database(file.get(), info.st_size)) {
        return abandon("写入的 " + partial + " 不是完整的数据库");
    }
    // Published under its name only now, never over an existing file.
    std::filesystem::path path;
    for (;; ++name.sequence) {
        if (name.sequence > names::kMaxSequence) {
            return abandon("安全副本编号已用尽");
        }
        path = folder_ / names::format(name);
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            break;
        }
        if (errno != EEXIST) {
            return abandon("无法将 " + partial + " 改名为 " + path.string() + ": " + system_message(errno));
        }
    }
    if (!lock.sync()) {
        const std::string why = system_message(errno);
        remove(path);
        return fail(copy_failed("无法将目录 " + folder_.string() + " 写入磁盘: " + why));
    }
    remove_beyond_kept();
    return SafetyCopy{names::format(name), names::display_time(name.taken),
                      static_cast<uint64_t>(info.st_size), reason};
}

void SafetyCopies::remove_beyond_kept() const {
    const auto found = entries();
    if (!found) {
        report("无法清理旧的安全副本: " + found.error().payload());
        return;
    }
    // Newest first: the first of each reason (the copy just taken among
    // them) and the first kKept holding data are kept.
    std::set<SafetyCopyReason> reasons_seen;
    std::size_t with_data = 0;
    for (const Entry& entry : *found) {
        const bool newest_of_reason = reasons_seen.insert(entry.name.reason).second;
        const auto holds_data = Database::copy_holds_family_data((folder_ / entry.copy.file_name).string());
        const bool counted = !holds_data || *holds_data;
        const bool within_kept = counted && with_data < kKept;
        if (counted) {
            ++with_data;
        }
        if (newest_of_reason || within_kept) {
            continue;
        }
        if (remove(folder_ / entry.copy.file_name) != 0) {
            report("无法删除旧的安全副本 " + (folder_ / entry.copy.file_name).string() + ": " +
                   system_message(errno));
        }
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
    if (!whole_copy_size(folder_ / file_name)) {
        return fail(AppError::bad_backup("安全副本 " + std::string(file_name) + " 不完整或已损坏"));
    }
    auto database = Database::load_copy((folder_ / file_name).string());
    if (!database) {
        return fail(AppError::bad_backup("安全副本 " + std::string(file_name) +
                                         " 无法读取: " + database.error().describe()));
    }
    return std::move(*database);
}

}  // namespace kinfolio
