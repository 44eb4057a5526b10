#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/app_state.h"
#include "models/attachment.h"

namespace kinfolio::commands {

// One stored file as the page receives it: its description's main fields
// and its bytes in Base64.
struct AttachmentContent {
    std::string id;
    std::string file_name;
    std::string mime_type;
    int64_t size_bytes = 0;
    std::string data;

    bool operator==(const AttachmentContent&) const = default;
};

// The longer side of a preview, and of a page drawn for the viewer, in pixels.
inline constexpr int kPreviewEdge = 320;
inline constexpr int kPageEdge = 1600;

// What a file is kept with: a medical record or a lab panel (an owner kind
// of models/attachment.h, and the owner's id).
struct AttachmentOwner {
    std::string_view kind;
    std::string id;
};

// The owner the page names by exactly one of `record_id` and `lab_panel_id`;
// InvalidData, in Chinese, when it names both or neither.
Result<AttachmentOwner> attachment_owner(std::optional<std::string> record_id,
                                         std::optional<std::string> lab_panel_id);

// Stores a file with `owner`: `data` is its bytes in strict Base64, decoded
// inside its own buffer. Refused with InvalidData when the file is over 25 MB
// (attachment_rules::kTooLargeText, before anything is decoded), the name
// or type is empty, or the owner does not exist. The file is stored
// whatever its bytes are (a file whose bytes do not match its type has no
// preview). Answers the new id; the owner's `attachments` list gains it.
Result<std::string> add_attachment(AppState& state, const AttachmentOwner& owner, std::string_view file_name,
                                   std::string_view mime_type, std::string data);

// The file, or InvalidData "找不到此附件".
Result<AttachmentContent> get_attachment(AppState& state, const std::string& id);

// Deletes the file and takes it off its owner's list; InvalidData when no file has the id.
Result<void> delete_attachment(AppState& state, const std::string& id);

// A small PNG of the file (the first page of a PDF; an image scaled down),
// drawn by the state's preview helper, or null when the file cannot be
// previewed (bytes that do not match the type, a PDF the renderer refuses,
// a type it does not draw, a helper that crashes or passes its deadline).
Result<std::optional<RenderedImage>> get_attachment_preview(AppState& state, const std::string& id);

// Page `page` (from 0) of a PDF, or the image itself, drawn for the viewer
// by the preview helper; InvalidData when it cannot be drawn.
Result<RenderedImage> get_attachment_page(AppState& state, const std::string& id, int64_t page);

}  // namespace kinfolio::commands

namespace kinfolio {

template <>
struct Description<commands::AttachmentContent> {
    static constexpr std::string_view name = "AttachmentContent";
    static constexpr auto fields =
        std::make_tuple(field("id", &commands::AttachmentContent::id),
                        field("file_name", &commands::AttachmentContent::file_name),
                        field("mime_type", &commands::AttachmentContent::mime_type),
                        field("size_bytes", &commands::AttachmentContent::size_bytes),
                        field("data", &commands::AttachmentContent::data));
};

}  // namespace kinfolio
