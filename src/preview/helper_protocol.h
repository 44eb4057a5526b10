#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "preview/renderer.h"

// What the core and the preview helper (kinfolio-preview) say to each other
// over the helper's standard input and output. The request is a header of
// text lines, one value each (the declared type, the page, then the limits'
// longest edge, source pixels and page points), followed by the file's bytes
// up to the end of the input. The answer is "ok <width> <height>
// <page_count>\n" followed by the PNG's bytes, or "refused\n" followed by
// the reason the renderer gave.

namespace kinfolio::preview {

struct RenderRequest {
    std::string mime_type;
    int64_t page = 0;
    Limits limits;
};

// The largest request the helper reads: a stored file is at most 25 MB.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{32} << 20;

// The refusal of a file that gets no preview, "无法预览此文件（<why>）".
std::unexpected<AppError> no_preview(std::string_view why);

std::string request_header(const RenderRequest& request);

// The request at the front of `input`, and where the file's bytes start;
// nothing when the header is not one request_header writes.
std::optional<std::pair<RenderRequest, std::size_t>> read_request(std::string_view input);

std::string answer_of(const Result<Picture>& rendered);

// The picture an answer carries, or the refusal it gives; an answer that is
// not one answer_of writes, or whose picture is not a PNG, is refused too.
Result<Picture> picture_of_answer(std::string_view answer);

}  // namespace kinfolio::preview
