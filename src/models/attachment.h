#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "models/record_fields.h"

namespace kinfolio {

// A file kept with a medical record or a lab panel: a photo, a scan or a
// PDF. The bytes are stored in the database beside this
// description of them.
struct Attachment {
    std::string id;
    // What owns the file: "record" (a medical record's id in `owner_id`) or
    // "lab_panel" (a lab panel's id).
    std::string owner_kind;
    std::string owner_id;
    std::string file_name;
    std::string mime_type;
    int64_t size_bytes = 0;
    std::string sha256;  // 64 lowercase hexadecimal digits of the stored bytes
    std::string added_at;

    bool operator==(const Attachment&) const = default;
};

// The owner kinds: a medical record's attachments, and a lab panel's.
inline constexpr std::string_view kRecordOwner = "record";
inline constexpr std::string_view kLabPanelOwner = "lab_panel";

// A description and its bytes (the backup's rows, a read of one file).
struct AttachmentFile {
    Attachment info;
    std::string bytes;

    bool operator==(const AttachmentFile&) const = default;
};

// An image drawn by the core for the page: a preview, or one page of a PDF.
// `data` is the PNG's bytes in Base64; `page_count` is the PDF's number of
// pages (1 for an image).
struct RenderedImage {
    std::string mime_type;
    int64_t width = 0;
    int64_t height = 0;
    int64_t page_count = 1;
    std::string data;

    bool operator==(const RenderedImage&) const = default;
};

// How much the stored files take: every file in the database, and of
// those the ones kept in 最近删除 with a deleted item.
struct AttachmentUsage {
    int64_t file_count = 0;
    int64_t total_bytes = 0;
    int64_t deleted_file_count = 0;
    int64_t deleted_bytes = 0;

    bool operator==(const AttachmentUsage&) const = default;
};

template <>
struct Description<Attachment> {
    static constexpr std::string_view name = "Attachment";
    static constexpr std::string_view label = "附件";
    static constexpr std::string_view table = "attachments";
    static constexpr auto fields = std::make_tuple(
        field("id", &Attachment::id), field("owner_kind", &Attachment::owner_kind),
        field("owner_id", &Attachment::owner_id), field("file_name", &Attachment::file_name),
        field("mime_type", &Attachment::mime_type), field("size_bytes", &Attachment::size_bytes),
        field("sha256", &Attachment::sha256), field("added_at", &Attachment::added_at));
};

template <>
struct Description<RenderedImage> {
    static constexpr std::string_view name = "RenderedImage";
    static constexpr auto fields =
        std::make_tuple(field("mime_type", &RenderedImage::mime_type), field("width", &RenderedImage::width),
                        field("height", &RenderedImage::height),
                        field("page_count", &RenderedImage::page_count), field("data", &RenderedImage::data));
};

template <>
struct Description<AttachmentUsage> {
    static constexpr std::string_view name = "AttachmentUsage";
    static constexpr auto fields =
        std::make_tuple(field("file_count", &AttachmentUsage::file_count),
                        field("total_bytes", &AttachmentUsage::total_bytes),
                        field("deleted_file_count", &AttachmentUsage::deleted_file_count),
                        field("deleted_bytes", &AttachmentUsage::deleted_bytes));
};

}  // namespace kinfolio
