/*
 * Chooses the per-user data directory from the environment and the password database, and creates
 * it. home_sources gathers the candidates, and resolve_data_directory picks among them without
 * reading the environment itself.
 */
#include "app/data_directory.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kinfolio::app {
namespace {

// Unset, empty and relative values all count as absent, so the result never depends on the working
// directory.
bool usable(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/';
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> passwd_home() {
    // sysconf gives -1 when it has no suggestion; the buffer is then 16384 bytes.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives return value 0 with found left null, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
        return std::nullopt;
    }
    // pw_dir points into the local buffer, so the text is copied out.
    return std::string(found->pw_dir);
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_data_directory(const HomeSources& sources,
                                                                         std::string_view app_id) {
    // With /data here the result is /data/ plus app_id; with only HOME=/home/a it is
    // /home/a/.local/share/ plus app_id.
    if (usable(sources.xdg_data_home)) return std::filesystem::path(*sources.xdg_data_home) / app_id;
    const std::optional<std::string>& home = usable(sources.home) ? sources.home : sources.passwd_home;
    if (!usable(home)) return std::unexpected(std::string(kNoDataDirectory));
    return std::filesystem::path(*home) / ".local" / "share" / app_id;
}

HomeSources home_sources() {
    HomeSources sources{environment("XDG_DATA_HOME"), environment("HOME"), std::nullopt};
    // The password database is the last resort; asking it may go through
    // NSS (a socket, a file), so it is only asked when it would be used.
    if (!usable(sources.xdg_data_home) && !usable(sources.home)) sources.passwd_home = passwd_home();
    return sources;
}

void create_data_directory(const std::filesystem::path& directory) {
    std::error_code ignored;
    if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path(), ignored);
    ::mkdir(directory.c_str(), 0700);
}

}  // namespace kinfolio::app
