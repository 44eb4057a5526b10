#include "app/setup.h"

#include <cstdio>

#include "text/utf8.h"

namespace kinfolio::app {

std::expected<ClaimedDirectory, ClaimFailure> claim_data_directory(const HomeSources& sources,
                                                                   std::string_view app_id) {
    auto directory = resolve_data_directory(sources, app_id);
    if (!directory)
        return std::unexpected(ClaimFailure{false, {}, directory.error()});
    if (auto prepared = prepare_data_directory(*directory); !prepared) {
        return std::unexpected(ClaimFailure{false, *directory, prepared.error()});
    }
    auto lock =
        instance::DatabaseLock::acquire(*directory / kDatabaseFileName, instance::LockMode::Exclusive);
    if (!lock) {
        if (lock.error().held_elsewhere) {
            return std::unexpected(
                ClaimFailure{true, *directory,
                             "数据目录正被另一个 Mendora 窗口或 kinfolio-cmd 使用: " + directory->string()});
        }
        return std::unexpected(ClaimFailure{false, *directory, "无法打开数据库: " + lock.error().message});
    }
    return ClaimedDirectory{std::move(*directory), std::move(*lock)};
}

std::expected<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& directory) {
    const std::string path = (directory / kDatabaseFileName).string();
    if (!text::is_valid_utf8(path))
        return std::unexpected("the database path is not valid UTF-8: " + path);

    // A full disk (or a file that cannot be written) must not keep the
    // family from reading and exporting its data: such a database opens
    // read-only, and every change answers that writing is impossible.
    auto database = Database::open_with_read_only_fallback(path);
    if (!database)
        return std::unexpected(database.error().describe());
    if ((*database)->read_only()) {
        std::fprintf(stderr, "%s: %s\n", Database::kReadOnlyText, path.c_str());
    }

    // AppState holds mutexes and cannot move: build it in place.
    auto state = std::make_shared<AppState>();
    state->database = std::move(*database);
    state->safety_copies = SafetyCopies::beside(path);
    return state;
}

}  // namespace kinfolio::app
