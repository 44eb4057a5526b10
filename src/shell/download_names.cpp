#include "shell/download_names.h"

namespace kinfolio::shell {

std::string safe_download_name(std::string_view suggested) {
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
    if (suggested.empty() || suggested == "." || suggested == "..") return "download";
    return std::string(suggested);
}

std::expected<std::filesystem::path, std::string> unused_download_path(
    const std::filesystem::path& directory, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists) {
    const std::filesystem::path first = directory / std::string(name);
    if (!exists(first)) return first;

    std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos) dot = name.size();
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = name.substr(dot);
    for (int number = 1; number < 10000; ++number) {
        std::string candidate(stem);
        candidate += " (" + std::to_string(number) + ")";
        candidate += extension;
        std::filesystem::path path = directory / candidate;
        if (!exists(path)) return path;
    }
    return std::unexpected("no free file name for " + std::string(name) + " in " + directory.string());
}

}  // namespace kinfolio::shell
