/*
 * Derives a session-bus name from what stat reports about a directory.
 */
#include "app/single_instance.h"

#include <cstdio>

#include <sys/stat.h>

namespace kinfolio::app {

std::string instance_bus_name(const std::filesystem::path& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        return {};
    // At most 31 fixed characters, two 16-digit hexadecimal numbers and the terminator: 64 bytes.
    char name[96];
    std::snprintf(name, sizeof name, "org.kinfolio.Mendora.Window.d%llx_i%llx",
                  static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino));
    return name;
}

}  // namespace kinfolio::app
