/*
 * Moves files between the page's Base64 text and the database's attachment rows. Storing checks
 * size, name and type, decodes the text in place, describes the bytes with a new id, digest and
 * time, and hands both to the store. Reading, previewing and page drawing fetch the row through
 * one lookup that turns a missing id into an error; the two drawing commands then send the bytes
 * to the preview helper and wrap its PNG as Base64. The lock is not checked here: the dispatcher's
 * guarded rows do that before calling in.
 */
#include "commands/attachment_commands.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "crypto/base64.h"
#include "crypto/key_handling.h"
#include "crypto/secret_bytes.h"
#include "crypto/sha256.h"
#include "models/attachment_rules.h"
#include "preview/helper_process.h"

namespace kinfolio::commands {

namespace {

// Shared by the lookup and the delete, so a missing id reads the same from each command.
constexpr const char* kNotFound = "找不到此附件";

// The current UTC time as the page writes stamps: "YYYY-MM-DDTHH:MM:SS.sssZ".
std::string now_stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The part beyond whole seconds: a count of 1700000000123 ms leaves 123, printed below as
    // ".123Z".
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // Continues at the terminator strftime wrote: 19 characters of date and time plus 5 here make
    // 24, well inside the buffer.
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(milliseconds));
    return std::string(text);
}

// A new id: 16 random bytes as 32 hexadecimal digits.
std::string new_id() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (const uint8_t byte : crypto::random_bytes(16)) {
        id += kDigits[byte >> 4];
        id += kDigits[byte & 0x0F];
    }
    return id;
}

RenderedImage image_of(preview::Picture&& picture) {
    return {.mime_type = "image/png",
            .width = picture.width,
            .height = picture.height,
            .page_count = picture.page_count,
            .data = crypto::base64::encode_padded(std::span<const uint8_t>(
                reinterpret_cast<const uint8_t*>(picture.png.data()), picture.png.size()))};
}

Result<AttachmentFile> stored_file(AppState& state, const std::string& id) {
    KF_TRY_ASSIGN(auto file, state.database->get_attachment(id));
    // A store error has already returned above, so an empty value means no row has this id.
    if (!file) {
        return fail(AppError::invalid_data(kNotFound));
    }
    return std::move(*file);
}

}  // namespace

Result<AttachmentOwner> attachment_owner(std::optional<std::string> record_id,
                                         std::optional<std::string> lab_panel_id) {
    // Equal flags mean both or neither were given. Past this check exactly one is set, which is
    // why the last return can read `lab_panel_id` untested.
    if (record_id.has_value() == lab_panel_id.has_value()) {
        return fail(AppError::invalid_data("须指定附件所属的病历记录或化验单（二者选一）"));
    }
    if (record_id) {
        return AttachmentOwner{.kind = kRecordOwner, .id = std::move(*record_id)};
    }
    return AttachmentOwner{.kind = kLabPanelOwner, .id = std::move(*lab_panel_id)};
}

Result<std::string> add_attachment(AppState& state, const AttachmentOwner& owner, std::string_view file_name,
                                   std::string_view mime_type, std::string data) {
    // Set up before the first check, so refusals leave through it as well as the successful path.
    const crypto::WipeOnExit wipe(data);
    // Four Base64 characters carry three bytes: the size is known before decoding.
    if (data.size() / 4 * 3 > static_cast<std::size_t>(attachment_rules::kMaxFileBytes) + 2) {
        return fail(AppError::invalid_data(attachment_rules::kTooLargeText));
    }
    if (file_name.empty()) {
        return fail(AppError::invalid_data("附件须有文件名"));
    }
    if (mime_type.empty()) {
        return fail(AppError::invalid_data("附件须有文件类型"));
    }
    // One pass over the Base64, decoded inside its own buffer (each group
    // written before the place it was read from), one over the bytes for
    // the digest; the store binds them where they lie.
    KF_TRY_ASSIGN(const std::size_t size, crypto::base64::decoded_size(data));
    // The exact check. The estimate above allows 2 bytes of slack because padding can stand for up
    // to two: "QQ==" counts as 3 there but decodes to 1.
    if (static_cast<int64_t>(size) > attachment_rules::kMaxFileBytes) {
        return fail(AppError::invalid_data(attachment_rules::kTooLargeText));
    }
    KF_TRY(crypto::base64::decode_padded_into(
        data, std::span<uint8_t>(reinterpret_cast<uint8_t*>(data.data()), size)));
    // `data` keeps its Base64 length after decoding, so only the first `size` bytes are the file.
    const std::string_view content(data.data(), size);
    Attachment info{.id = new_id(),
                    .owner_kind = std::string(owner.kind),
                    .owner_id = owner.id,
                    .file_name = std::string(file_name),
                    .mime_type = std::string(mime_type),
                    .size_bytes = static_cast<int64_t>(size),
                    .sha256 = crypto::sha256_hex(content),
                    .added_at = now_stamp()};
    // Nothing above looks the owner up; a refusal for an owner that does not exist comes from this
    // call.
    KF_TRY(state.database->add_attachment(info, content));
    return std::move(info.id);
}

Result<AttachmentContent> get_attachment(AppState& state, const std::string& id) {
    KF_TRY_ASSIGN(AttachmentFile file, stored_file(state, id));
    return AttachmentContent{.id = file.info.id,
                             .file_name = std::move(file.info.file_name),
                             .mime_type = std::move(file.info.mime_type),
                             .size_bytes = file.info.size_bytes,
                             .data = crypto::base64::encode_padded(std::span<const uint8_t>(
                                 reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()))};
}

Result<void> delete_attachment(AppState& state, const std::string& id) {
    KF_TRY_ASSIGN(const bool deleted, state.database->delete_attachment(id));
    if (!deleted) {
        return fail(AppError::invalid_data(kNotFound));
    }
    return {};
}

Result<std::optional<RenderedImage>> get_attachment_preview(AppState& state, const std::string& id) {
    KF_TRY_ASSIGN(const AttachmentFile file, stored_file(state, id));
    auto picture = preview::render_in_helper(state.preview_helper, file.bytes, file.info.mime_type, 0,
                                             {.longest_edge = kPreviewEdge});
    // A failed drawing is dropped and answered as a successful null, while an unknown id has
    // already returned as an error.
    if (!picture) {
        return std::optional<RenderedImage>();
    }
    return std::optional<RenderedImage>(image_of(std::move(*picture)));
}

Result<RenderedImage> get_attachment_page(AppState& state, const std::string& id, int64_t page) {
    KF_TRY_ASSIGN(const AttachmentFile file, stored_file(state, id));
    // Unlike the preview, a failed drawing is returned to the page as an error.
    KF_TRY_ASSIGN(preview::Picture picture,
                  preview::render_in_helper(state.preview_helper, file.bytes, file.info.mime_type, page,
                                            {.longest_edge = kPageEdge}));
    return image_of(std::move(picture));
}

}  // namespace kinfolio::commands
