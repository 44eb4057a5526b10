#include "shell/download_names.h"

namespace kinfolio::shell {

namespace {

// The longest prefix of `text` of at most `limit` bytes that does not end
// inside a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Where the extension starts: the last dot, unless it is the first byte
// (".profile" has none); name.size() when there is none.
std::size_t extension_start(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == 0 || dot == std::string_view::npos ? name.size() : dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos)
        suggested.remove_prefix(separator + 1);
    if (suggested.empty() || suggested == "." || suggested == "..")
        return "download";
    if (suggested.size() <= kMaxDownloadNameBytes)
        return std::string(suggested);
    // Too long for the file system: shorten the stem and keep a short
    // extension, so the file still opens with the right program.
    std::size_t dot = extension_start(suggested);
    if (suggested.size() - dot > kMaxExtensionBytes)
        dot = suggested.size();
    const std::string_view extension = suggested.substr(dot);
    std::string shortened(utf8_prefix(suggested.substr(0, dot), kMaxDownloadNameBytes - extension.size()));
    shortened += extension;
    return shortened;
}

std::expected<std::filesystem::path, std::string> unused_download_path(
    const std::filesystem::path& directory, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists) {
    std::filesystem::path first = directory / std::string(name);
    if (!exists(first))
        return first;

    const std::size_t dot = extension_start(name);
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = name.substr(dot);
    for (int number = 1; number < 10000; ++number) {
        std::string candidate(stem);
        candidate += " (" + std::to_string(number) + ")";
        candidate += extension;
        std::filesystem::path path = directory / candidate;
        if (!exists(path))
            return path;
    }
    return std::unexpected("no free file name for " + std::string(name) + " in " + directory.string());
}

}  // namespace kinfolio::shell
