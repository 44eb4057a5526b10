#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kinfolio::shell {

// File names may have 255 bytes; this leaves room for " (9999)".
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - 7;
// Longer "extensions" are not kept when a name is shortened.
inline constexpr std::size_t kMaxExtensionBytes = 16;

// The file name a download is saved under, from the name the page
// suggested: only its last path component is kept (no directory can be
// named), and an empty, "." or ".." name becomes "download". A name longer
// than kMaxDownloadNameBytes is shortened (at a UTF-8 character boundary)
// before its extension, which is kept when it is short.
std::string safe_download_name(std::string_view suggested);

// The first path in `directory` that does not exist yet: the name itself,
// then the name with " (1)", " (2)", … put before its extension
// ("backup.json" → "backup (1).json"). A leading dot does not start an
// extension. Fails when every candidate up to " (9999)" is taken.
std::expected<std::filesystem::path, std::string> unused_download_path(
    const std::filesystem::path& directory, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace kinfolio::shell
