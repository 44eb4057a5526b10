/*
 * Tells whether the reminders' background mode starts at login and switches it by changing only
 * the user's desktop entry. autostart_places turns the environment into an AutostartPlaces value;
 * starts_at_login and set_starts_at_login take that value and look at the entry files anew on each
 * call, so nothing is cached between them. Both judge the system entries through any_system_entry,
 * which keeps the question and the switch in agreement.
 */
#include "reminders/autostart.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace kinfolio::reminders {
namespace {

// An unset variable and an empty one both give "", so callers have one case to handle.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// A program path as one argument of a desktop entry's Exec key: quoted,
// with the characters the quoting rules reserve escaped.
std::string exec_argument(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// With an error_code a path that cannot be examined counts as absent instead of throwing.
bool present(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Folders usually carry the execute bit as well, so access alone would accept them.
bool is_executable_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// The value of `key` in an entry's [Desktop Entry] group, "" when absent.
std::string entry_value(const std::filesystem::path& entry, std::string_view key) {
    std::ifstream in(entry);
    std::string line;
    bool in_main_group = false;
    while (std::getline(in, line)) {
        if (line.starts_with('[')) {
            // Each group header sets this anew, so a key of the same name in a later group, such
            // as an action's, is passed over.
            in_main_group = line == "[Desktop Entry]";
        } else if (in_main_group && line.size() > key.size() && line.starts_with(key) &&
                   line[key.size()] == '=') {
            // The first match wins. The '=' right after the key keeps a longer key with the same
            // beginning from matching. An entry that cannot be opened yields no lines and so "".
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

// Whether the program an entry's TryExec names is there: an absolute path
// as it stands, a bare name in one of the program folders.
bool program_present(const AutostartPlaces& places, const std::string& try_exec) {
    // An entry without TryExec makes no condition, so its program counts as present.
    if (try_exec.empty())
        return true;
    if (is_absolute(try_exec))
        return is_executable_file(try_exec);
    // A path with a slash that is not absolute would depend on the current folder, so it counts as
    // missing.
    if (try_exec.find('/') != std::string::npos)
        return false;
    for (const auto& folder : places.program_folders) {
        if (is_executable_file(folder / try_exec))
            return true;
    }
    return false;
}

bool usable(const AutostartPlaces& places, const std::filesystem::path& entry) {
    return present(entry) && program_present(places, entry_value(entry, "TryExec"));
}

bool any_system_entry(const AutostartPlaces& places) {
    for (const auto& entry : places.system_entries) {
        if (usable(places, entry))
            return true;
    }
    return false;
}

bool is_hidden(const std::filesystem::path& entry) {
    return entry_value(entry, "Hidden") == "true";
}

std::expected<void, std::string> write_entry(const std::filesystem::path& entry, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(entry.parent_path(), error);
    if (error)
        return std::unexpected("无法创建 " + entry.parent_path().string() + ": " + error.message());
    // The text goes to a neighbour file first and is then renamed over the entry, so a session
    // reading the folder finds the old entry or the whole new one. The same folder keeps the
    // rename within one file system.
    std::filesystem::path partial = entry;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings a write error, such as a full disk, into the stream's state before it is
        // tested. The block then closes the file ahead of the rename.
        out.flush();
        if (!out)
            return std::unexpected("无法写入 " + entry.string());
    }
    std::filesystem::rename(partial, entry, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return std::unexpected("无法写入 " + entry.string());
    }
    return {};
}

std::expected<void, std::string> remove_entry(const std::filesystem::path& entry) {
    std::error_code error;
    // Removing an entry that does not exist is no error, so asking for a state that already holds
    // succeeds.
    std::filesystem::remove(entry, error);
    if (error)
        return std::unexpected("无法删除 " + entry.string() + ": " + error.message());
    return {};
}

}  // namespace

AutostartPlaces autostart_places() {
    AutostartPlaces places;
    std::string config_home = environment("XDG_CONFIG_HOME");
    if (!is_absolute(config_home)) {
        const std::string home = environment("HOME");
        config_home = is_absolute(home) ? home + "/.config" : "";
    }
    // Without a usable home user_entry stays empty; set_starts_at_login then refuses, and
    // starts_at_login goes by the system entries.
    if (!config_home.empty())
        places.user_entry = std::filesystem::path(config_home) / "autostart" / kAutostartFileName;
    std::stringstream dirs(environment("XDG_CONFIG_DIRS"));
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // This also drops the empty pieces between colons: "/a::/b" gives two entries.
        if (is_absolute(dir))
            places.system_entries.push_back(std::filesystem::path(dir) / "autostart" / kAutostartFileName);
    }
    if (places.system_entries.empty())
        places.system_entries.push_back(std::filesystem::path("/etc/xdg/autostart") / kAutostartFileName);
    std::error_code error;
    // The link leads to the running binary however it was started, by path or by bare name.
    places.executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::stringstream programs(environment("PATH"));
    std::string folder;
    while (std::getline(programs, folder, ':')) {
        if (is_absolute(folder))
            places.program_folders.emplace_back(folder);
    }
    return places;
}

std::string autostart_entry(std::string_view executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Mendora 用药提醒\n"
           "Comment=关闭窗口后在后台提醒用药\n"
           "Exec=" +
           exec_argument(executable) +
           " --reminders\n"
           "Icon=org.kinfolio.Mendora\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool starts_at_login(const AutostartPlaces& places) {
    // An existing user entry settles the answer alone: when it is hidden or its program is
    // missing, the result is false even with a usable system entry, because it overrides that one.
    if (!places.user_entry.empty() && present(places.user_entry))
        return !is_hidden(places.user_entry) && usable(places, places.user_entry);
    return any_system_entry(places);
}

std::expected<void, std::string> set_starts_at_login(const AutostartPlaces& places, bool enabled) {
    if (places.user_entry.empty())
        return std::unexpected(std::string("无法确定用户的自动启动目录"));
    const bool system = any_system_entry(places);
    // What the system entries give already equals the wish, so the user's entry is only in the
    // way: on with a system entry, or off without one.
    if (enabled == system)
        return remove_entry(places.user_entry);
    // Here no system entry is usable, so the user's entry has to start the program itself.
    if (enabled)
        return write_entry(places.user_entry, autostart_entry(places.executable));
    // Here a system entry would start the program, and removing the user's entry would let it; a
    // hidden one masks it.
    return write_entry(places.user_entry,
                       "[Desktop Entry]\nType=Application\nName=Mendora 用药提醒\nHidden=true\n");
}

}  // namespace kinfolio::reminders
