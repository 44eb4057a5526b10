#pragma once

#include <expected>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "models/attachment.h"
#include "models/json_text.h"

namespace kinfolio {

// The backup's "attachments" array (from format version 4): one row per
// stored file, its description's fields and the bytes as Base64 under
// "data", keys in ascending byte order like every row of the document.
// Older documents have no such array; they restore with no files.

// Writes the array (the value of the key, at the document's first level).
void write_attachment_rows(json_text::Output& out, std::span<const AttachmentFile> files);

// Reads one row. Refused (a short Chinese reason naming the field): a
// missing or mistyped field, an owner kind other than "record" or "lab_panel", "data" that
// is not strict Base64, bytes whose count or SHA-256 differ from the row's
// `size_bytes` and `sha256`, or more bytes than one file may hold.
std::expected<AttachmentFile, std::string> attachment_from_json(const nlohmann::json& value);

}  // namespace kinfolio
