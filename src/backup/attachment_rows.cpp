/*
 * Converts stored files to and from the rows of a backup's attachments array. Writing streams each
 * row straight into the output, with the bytes encoded in place, and both array writers share one
 * row writer. Reading takes a parsed row, checks its fields first and its content last, and
 * returns the description with the Base64 still encoded. The bytes are decoded once into the
 * caller's scratch buffer for the checks, and again by decode_file when they are wanted.
 */
#include "backup/attachment_rows.h"

#include <cstdint>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "models/attachment_rules.h"

namespace kinfolio {

namespace {

using Json = nlohmann::json;

// Writes everything up to the value, which the caller must write next. The comma goes before each
// key but the first, so the last field needs no special case.
void write_field(json_text::Output& out, std::string_view key, bool first) {
    if (!first) {
        out.put_syntax(',');
    }
    out.put_line_break(3);
    json_text::write_string(out, key);
    out.put_syntax(": ");
}

void write_row(json_text::Output& out, const AttachmentFile& file) {
    const Attachment& info = file.info;
    out.put_line_break(2);
    out.put_syntax('{');
    // The keys in ascending byte order.
    write_field(out, "added_at", true);
    json_text::write_value(out, info.added_at);
    write_field(out, "data", false);
    out.put_quote();
    // Base64 needs no escaping, inside a string or not: written straight
    // into the document.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.bytes.data()),
                                         file.bytes.size());
    // The room asked for must be exactly what the encoder fills, padding included: 5 bytes take 8
    // characters.
    crypto::base64::encode_padded_into(bytes,
                                       out.put_unescaped_room(crypto::base64::encoded_size(bytes.size())));
    out.put_quote();
    write_field(out, "file_name", false);
    json_text::write_value(out, info.file_name);
    write_field(out, "id", false);
    json_text::write_value(out, info.id);
    write_field(out, "mime_type", false);
    json_text::write_value(out, info.mime_type);
    write_field(out, "owner_id", false);
    json_text::write_value(out, info.owner_id);
    write_field(out, "owner_kind", false);
    json_text::write_value(out, info.owner_kind);
    write_field(out, "sha256", false);
    // The digest and the size come from the description and are not computed from the bytes. The
    // two must already agree, or reading the row back refuses it.
    json_text::write_value(out, info.sha256);
    write_field(out, "size_bytes", false);
    json_text::write_value(out, info.size_bytes);
    out.put_line_break(2);
    out.put_syntax('}');
}

std::string missing(std::string_view key) {
    return "缺少字段“" + std::string(key) + "”";
}

// The text under `key`, or why there is none.
std::expected<std::string, std::string> text_field(const Json& row, std::string_view key) {
    const auto found = row.find(key);
    if (found == row.end()) {
        return std::unexpected(missing(key));
    }
    if (!found->is_string()) {
        return std::unexpected("字段“" + std::string(key) + "”须为文本");
    }
    return found->get<std::string>();
}

}  // namespace

void write_attachment_rows(json_text::Output& out, std::span<const AttachmentFile> files) {
    out.put_syntax('[');
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (index > 0) {
            out.put_syntax(',');
        }
        write_row(out, files[index]);
    }
    // An empty list stays "[]" on one line.
    if (!files.empty()) {
        out.put_line_break(1);
    }
    out.put_syntax(']');
}

void write_attachment_rows_releasing(json_text::Output& out, std::span<AttachmentFile> files) {
    out.put_syntax('[');
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (index > 0) {
            out.put_syntax(',');
        }
        write_row(out, files[index]);
        // Swapping with a temporary frees the buffer, where clear() would keep its capacity. The
        // entry's bytes are empty afterwards, so the same files cannot be written a second time.
        std::string().swap(files[index].bytes);
    }
    if (!files.empty()) {
        out.put_line_break(1);
    }
    out.put_syntax(']');
}

std::expected<BackupFile, std::string> attachment_from_json(const Json& value,
                                                            std::optional<std::string_view> long_data,
                                                            std::string& scratch) {
    if (!value.is_object()) {
        return std::unexpected(std::string("须为对象"));
    }
    BackupFile file;
    Attachment& info = file.info;
    const struct {
        std::string_view key;
        std::string* target;
    } texts[] = {
        {"id", &info.id},
        {"owner_kind", &info.owner_kind},
        {"owner_id", &info.owner_id},
        {"file_name", &info.file_name},
        {"mime_type", &info.mime_type},
        {"sha256", &info.sha256},
        {"added_at", &info.added_at},
    };
    // The table's order decides which faulty field is reported when several are.
    for (const auto& text : texts) {
        auto read = text_field(value, text.key);
        if (!read) {
            return std::unexpected(std::move(read.error()));
        }
        *text.target = std::move(*read);
    }
    // Only the kind is checked here; whether owner_id names an existing row is not looked at.
    if (info.owner_kind != kRecordOwner && info.owner_kind != kLabPanelOwner) {
        return std::unexpected(std::string("字段“owner_kind”须为“record”或“lab_panel”"));
    }
    const auto size = value.find("size_bytes");
    if (size == value.end()) {
        return std::unexpected(missing("size_bytes"));
    }
    // An unsigned number too large for int64_t, such as 9223372036854775808, turns negative in the
    // conversion and is refused here too.
    if (!size->is_number_integer() || size->get<int64_t>() < 0) {
        return std::unexpected(std::string("字段“size_bytes”须为非负整数"));
    }
    info.size_bytes = size->get<int64_t>();
    if (info.size_bytes > attachment_rules::kMaxFileBytes) {
        return std::unexpected(std::string("附件超过 25 MB"));
    }
    const auto data = value.find("data");
    if (data == value.end()) {
        return std::unexpected(missing("data"));
    }
    if (!data->is_string()) {
        return std::unexpected(std::string("字段“data”须为 Base64 文本"));
    }
    // With long_data the row keeps only a view, so the text behind it must stay alive; otherwise
    // it owns a copy of the string.
    if (long_data) {
        file.base64 = *long_data;
    } else {
        file.base64 = data->get<std::string>();
    }
    // A text longer than any file may be is not decoded to be checked.
    const auto decoded_size = crypto::base64::decoded_size(file.data());
    // A length that is not valid Base64 passes this test and is left for the decoder below to
    // judge. Since size_bytes is already within the limit, a larger decoded size cannot match it.
    if (decoded_size && static_cast<int64_t>(*decoded_size) > attachment_rules::kMaxFileBytes) {
        return std::unexpected(std::string("附件的字节数与“size_bytes”不符"));
    }
    if (auto decoded = crypto::base64::decode_padded_into(file.data(), scratch); !decoded) {
        return std::unexpected("字段“data”不是有效的 Base64: " + decoded.error().payload());
    }
    // The count is compared before the digest, so a row of the wrong length is refused without
    // hashing it.
    if (static_cast<int64_t>(scratch.size()) != info.size_bytes) {
        return std::unexpected(std::string("附件的字节数与“size_bytes”不符"));
    }
    // The digests are compared as text, so the row must spell its digest exactly as sha256_hex
    // does.
    if (crypto::sha256_hex(scratch) != info.sha256) {
        return std::unexpected(std::string("附件内容与“sha256”不符"));
    }
    return file;
}

// Repeats neither the size nor the digest check; it relies on the file having come through
// attachment_from_json.
Result<void> decode_file(const BackupFile& file, std::string& bytes) {
    return crypto::base64::decode_padded_into(file.data(), bytes);
}

}  // namespace kinfolio
