/*
 * Takes a process from a database location to a usable AppState in two steps. A claim narrows the
 * file-creation mask, checks the path and files, and takes the instance lock; the window's claim
 * takes it exclusively and the command's takes it shared. Opening then builds the state from the
 * path alone and takes no lock, so the caller must keep the ClaimedDatabase alive while the state
 * is in use. Failures come back as values carrying text for the user.
 */
#include "startup/setup.h"

#include <cstdio>

#include <sys/stat.h>

#include "labs/test_search_words.h"
#include "reminders/autostart.h"
#include "startup/database_files.h"
#include "text/utf8.h"

namespace kinfolio::startup {
namespace {

void restrict_new_files() {
    ::umask(077);
}

// The refusal passes the path through replace_invalid_utf8, because the raw bytes have just failed
// the check and would spoil the message too.
std::expected<void, std::string> check_utf8(const std::filesystem::path& database) {
    if (!text::is_valid_utf8(database.native()))
        return std::unexpected("数据库路径不是有效的 UTF-8，拒绝使用: " +
                               text::replace_invalid_utf8(database.native()));
    return {};
}

}  // namespace

std::expected<ClaimedDatabase, ClaimFailure> claim_data_directory(const HomeSources& sources,
                                                                  std::string_view app_id) {
    // The mask applies to the whole process and is not restored. It must come before the steps
    // that may create the directory or files.
    restrict_new_files();
    auto directory = resolve_data_directory(sources, app_id);
    // The only failure with an empty directory field, since nothing has been resolved yet.
    if (!directory)
        return std::unexpected(ClaimFailure{false, {}, directory.error()});
    const std::filesystem::path database = *directory / kDatabaseFileName;
    if (auto valid = check_utf8(database); !valid)
        return std::unexpected(ClaimFailure{false, *directory, valid.error()});
    // Runs before the lock, so a refused directory is never locked, and a missing one exists by
    // the time the lock is asked for.
    if (auto prepared = prepare_data_directory(*directory); !prepared) {
        return std::unexpected(ClaimFailure{false, *directory, prepared.error()});
    }
    auto lock = instance::DatabaseLock::acquire(database, instance::LockMode::Exclusive);
    if (!lock) {
        // Contention is told apart from other lock errors so that callers can react to in_use
        // without parsing the message.
        if (lock.error().held_elsewhere) {
            return std::unexpected(
                ClaimFailure{true, *directory,
                             "数据目录正被另一个 Mendora 窗口或 kinfolio-cmd 使用: " + directory->string()});
        }
        return std::unexpected(ClaimFailure{false, *directory, "无法打开数据库: " + lock.error().message});
    }
    // The lock moves into the result; ownership passes to the caller, and an early return above
    // holds none.
    return ClaimedDatabase{*directory, database, std::move(*lock)};
}

std::expected<ClaimedDatabase, ClaimFailure> claim_database_file(const std::filesystem::path& database) {
    restrict_new_files();
    // Made absolute first because a bare "kinfolio.db" has an empty parent path; run from /data,
    // this gives "/data".
    const std::filesystem::path directory = std::filesystem::absolute(database).parent_path();
    if (auto valid = check_utf8(database); !valid)
        return std::unexpected(ClaimFailure{false, directory, valid.error()});
    if (auto checked = check_database_files(database); !checked)
        return std::unexpected(ClaimFailure{false, directory, checked.error()});
    // Shared holders can coexist, so several command runs may use one database, while an exclusive
    // holder shuts them out.
    auto lock = instance::DatabaseLock::acquire(database, instance::LockMode::Shared);
    if (!lock) {
        if (lock.error().held_elsewhere) {
            return std::unexpected(ClaimFailure{
                true, directory, "数据库正被 Mendora 窗口使用，请先关闭窗口: " + database.string()});
        }
        return std::unexpected(ClaimFailure{false, directory, "无法打开数据库: " + lock.error().message});
    }
    return ClaimedDatabase{directory, database, std::move(*lock)};
}

std::expected<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& database) {
    const std::string path = database.string();
    // Checked again because this function takes a plain path, not proof of a claim.
    if (auto valid = check_utf8(database); !valid)
        return std::unexpected(valid.error());

    // A full disk (or a file that cannot be written) must not keep the
    // family from reading and exporting its data: such a database opens
    // read-only, and every change answers that writing is impossible.
    // A lab result is found by its test's catalogue names too.
    auto opened = Database::open_with_read_only_fallback(path, labs::test_search_words());
    if (!opened)
        return std::unexpected(opened.error().describe());
    if ((*opened)->read_only()) {
        std::fprintf(stderr, "%s: %s\n", Database::kReadOnlyText, path.c_str());
    }

    // AppState holds mutexes and cannot move: build it in place.
    auto state = std::make_shared<AppState>();
    // The database moves into the state, which becomes its owner; opened must not be used after
    // this.
    state->database = std::move(*opened);
    state->safety_copies = SafetyCopies::beside(path);
    state->autostart = reminders::autostart_places();
    std::error_code no_binary;
    // With the error_code overload, an unreadable link gives an empty path instead of an
    // exception, so start-up goes on.
    state->preview_helper.program =
        preview::helper_beside(std::filesystem::read_symlink("/proc/self/exe", no_binary));
    return state;
}

}  // namespace kinfolio::startup
