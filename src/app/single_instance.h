#pragma once

#include <filesystem>
#include <string>

namespace kinfolio::app {

// The session-bus name under which the window holding `directory` answers
// requests to come to the front. It is made from the directory's device and
// inode numbers, so every path to one directory (two $XDG_DATA_HOMEs
// reaching it through links, a bind mount) gives the same name. Empty when
// the directory cannot be examined.
std::string instance_bus_name(const std::filesystem::path& directory);

// The name the background mode (kinfolio --reminders) for `directory` owns,
// made the same way, so that one runs per data directory.
std::string background_bus_name(const std::filesystem::path& directory);

}  // namespace kinfolio::app
