#pragma once

#include <optional>
#include <string_view>

namespace kinfolio {

// Plain words for a text that cannot be a backup: the first sentence of the
// reader's refusal (read_backup_document, backup/document.h); the technical
// detail follows it. Each ends with "。" and is fixed, so the page can tell
// it apart from the detail.
namespace wrong_file_texts {
inline constexpr std::string_view kIncomplete = "文件不完整，可能未复制完。";
inline constexpr std::string_view kPdf = "所选文件是 PDF 文档，不是 Mendora 的备份。";
inline constexpr std::string_view kPicture = "所选文件是图片，不是 Mendora 的备份。";
inline constexpr std::string_view kArchive = "所选文件是压缩包或 Office 文档，不是 Mendora 的备份。";
inline constexpr std::string_view kDatabase =
    "所选文件是数据库文件（例如安全副本），不是 Mendora 的备份：安全副本请在“安全副本”中恢复。";
inline constexpr std::string_view kNotJson = "所选文件不是 Mendora 的备份。";
}  // namespace wrong_file_texts

// What a wrong file was recognised as: the plain sentence, and the format's
// name for the detail ("PNG").
struct WrongFile {
    std::string_view sentence;
    std::string_view format;
};

// Recognises a file that is not JSON by its first bytes: PDF, PNG, JPEG,
// GIF, WebP, HEIC, ZIP (and Office documents), SQLite, as raw bytes or as
// the page hands them over (read as UTF-8 text, each byte that is not UTF-8
// turned into U+FFFD). Any other text whose first character (after a byte
// order mark and white space) cannot begin JSON is "not JSON" with an empty
// format. Nothing for a text that may be JSON.
std::optional<WrongFile> recognise_wrong_file(std::string_view text);

// Whether `text`, which is not valid JSON, stops being JSON because it
// ends: it was cut short (copied in part), not changed.
bool json_cut_short(std::string_view text);

}  // namespace kinfolio
