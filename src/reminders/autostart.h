#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kinfolio::reminders {

// The file name of the autostart entry that starts `kinfolio --reminders`
// at login, in the user's and the system's autostart folders.
inline constexpr std::string_view kAutostartFileName = "org.kinfolio.Mendora.Reminders.desktop";

// Where the entries live, following the XDG autostart convention: the
// user's entry (in $XDG_CONFIG_HOME/autostart) overrides a system entry of
// the same name (in each $XDG_CONFIG_DIRS folder's autostart/), and a user
// entry with Hidden=true turns a system entry off.
struct AutostartPlaces {
    std::filesystem::path user_entry;
    std::vector<std::filesystem::path> system_entries;
    // The program a user entry of our own starts (with --reminders).
    std::string executable;
    // The folders a relative TryExec is looked up in ($PATH).
    std::vector<std::filesystem::path> program_folders;
};

// The places for this user: $XDG_CONFIG_HOME when absolute, else
// $HOME/.config; $XDG_CONFIG_DIRS' absolute folders, else /etc/xdg; the
// running program's own path; $PATH's absolute folders. Empty `user_entry`
// when no home is known.
AutostartPlaces autostart_places();

// The text of an entry that starts `executable --reminders`.
std::string autostart_entry(std::string_view executable);

// Whether the background mode starts at login: as the user's entry says
// when there is one (off when Hidden=true), else on when a system entry is
// installed. An entry whose TryExec program is missing or not executable
// counts as absent, as a session skips it (a removed but not purged
// package leaves its system entry behind).
bool starts_at_login(const AutostartPlaces& places);

// Turns start at login on or off by writing or removing the user's entry
// only. On: with a system entry installed, the user's entry is removed (the
// system one then applies); without one, an entry of our own is written.
// Off: with a system entry, a user entry with Hidden=true is written;
// without one, the user's entry is removed. A failure says which file.
std::expected<void, std::string> set_starts_at_login(const AutostartPlaces& places, bool enabled);

}  // namespace kinfolio::reminders
