#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "errors/app_error.h"
#include "models/attachment.h"
#include "models/json_text.h"

namespace kinfolio {

// The backup's "attachments" array (from format version 4): one row per
// stored file, its description's fields and the bytes as Base64 under
// "data", keys in ascending byte order like every row of the document.
// Older documents have no such array; they restore with no files.

// Writes the array (the value of the key, at the document's first level).
void write_attachment_rows(json_text::Output& out, std::span<const AttachmentFile> files);

// The same array, each file's bytes freed as soon as its row is written: a
// written file is then held only as its Base64 in the document.
void write_attachment_rows_releasing(json_text::Output& out, std::span<AttachmentFile> files);

// A file of a backup as read: its description, and its bytes still as the
// Base64 of its row, most often a view of the backup's text itself (which
// must then outlive it), so that reading a backup does not hold its files a
// second time. A restore decodes one file at a time as it writes it.
struct BackupFile {
    Attachment info;
    std::variant<std::string_view, std::string> base64;

    std::string_view data() const {
        return std::visit([](const auto& text) { return std::string_view(text); }, base64);
    }
};

// Reads one row. `long_data`, when given, is the text of its "data" (the
// reader took it from the backup's text: the row then holds "" there).
// Refused (a short Chinese reason naming the field): a missing or mistyped
// field, an owner kind other than "record" or "lab_panel", "data" that is
// not strict Base64, bytes whose count or SHA-256 differ from the row's
// `size_bytes` and `sha256`, or more bytes than one file may hold. The bytes
// are decoded into `scratch` to be checked (reused from row to row) and then
// dropped.
std::expected<BackupFile, std::string> attachment_from_json(const nlohmann::json& value,
                                                            std::optional<std::string_view> long_data,
                                                            std::string& scratch);

// The bytes of `file`, decoded into `bytes` (its buffer reused when large enough).
Result<void> decode_file(const BackupFile& file, std::string& bytes);

}  // namespace kinfolio
