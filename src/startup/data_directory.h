#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::startup {

// The text start-up stops with when no data directory can be resolved.
inline constexpr std::string_view kNoDataDirectory = "无法获取应用数据目录";

// The database file's name inside the data directory.
inline constexpr std::string_view kDatabaseFileName = "kinfolio.db";

// Where the platform says the user's files live, as read from the process
// environment and the password database (see home_sources()).
struct HomeSources {
    std::optional<std::string> xdg_data_home;  // $XDG_DATA_HOME
    std::optional<std::string> home;           // $HOME
    std::optional<std::string> passwd_home;    // the home field of the user's passwd entry
};

// The XDG base-directory convention: $XDG_DATA_HOME/<app-id> when
// XDG_DATA_HOME is an absolute path, else <home>/.local/share/<app-id>,
// where home is $HOME when that is an absolute path, else the passwd entry's
// home. Empty and relative values count as unset (the convention ignores
// relative ones). Fails with kNoDataDirectory when no home is found.
std::expected<std::filesystem::path, std::string> resolve_data_directory(const HomeSources& sources,
                                                                         std::string_view app_id);

// Reads the sources for the current process and user; the passwd entry
// only when neither environment variable is usable.
HomeSources home_sources();

// Makes `directory` a private home for the database, or refuses it.
//
// A missing directory is created owner-only (0700), with any missing
// parents in the usual mode. An existing one is used only when it is a
// real directory (not a symbolic link) owned by this user; it is then
// tightened to 0700 if group or others had any access. The database file
// and its journal files ("-wal", "-shm"), where present, must be regular
// files owned by this user as well. A refusal touches nothing and names
// the path; a directory that cannot be created reports "无法打开数据库: …".
std::expected<void, std::string> prepare_data_directory(const std::filesystem::path& directory);

}  // namespace kinfolio::startup
