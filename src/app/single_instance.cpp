/*
 * Turns a directory into a session-bus name by formatting its stat identity after a role word, so
 * the two public functions differ only in that word.
 */
#include "app/single_instance.h"

#include <cstdio>

#include <sys/stat.h>

namespace kinfolio::app {

namespace {

std::string directory_bus_name(const char* role, const std::filesystem::path& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        return {};
    char name[96];
    // Device 0x801 and inode 0x2a give "Window.d801_i2a" at the end; the leading d matters because
    // an element of a bus name may not start with a digit.
    std::snprintf(name, sizeof name, "org.kinfolio.Mendora.%s.d%llx_i%llx", role,
                  static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino));
    return name;
}

}  // namespace

std::string instance_bus_name(const std::filesystem::path& directory) {
    return directory_bus_name("Window", directory);
}

std::string background_bus_name(const std::filesystem::path& directory) {
    return directory_bus_name("Reminders", directory);
}

}  // namespace kinfolio::app
