#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace kinfolio::preview {

// A page or an image drawn for the page: PNG bytes and their size in pixels.
struct Picture {
    std::string png;
    int64_t width = 0;
    int64_t height = 0;
    int64_t page_count = 1;  // the PDF's pages; 1 for an image
};

// What the renderer refuses to draw, so that a hostile file cannot make it
// allocate or draw without bound.
struct Limits {
    // The longer side of the picture drawn, in pixels.
    int longest_edge = 320;
    // An image whose header declares more pixels than this is not decoded.
    int64_t max_source_pixels = int64_t{80} * 1000 * 1000;
    // A PDF page larger than this on either side (in points; 200 inches) is not drawn.
    double max_page_points = 14400.0;
};

// The kinds of file the renderer knows, told by their first bytes.
enum class Content { Pdf, Jpeg, Png, Heic, Unknown };
Content content_of(std::string_view bytes);

// Whether a file declared as `mime_type` holds bytes of that type
// ("application/pdf", "image/jpeg", "image/png", "image/heic" / "image/heif").
bool bytes_match_type(std::string_view bytes, std::string_view mime_type);

// Draws page `page` (from 0) of a PDF, or the image (page 0), scaled to fit
// `limits.longest_edge` (an image is never scaled up; a PDF page is drawn
// at most at four times its size in points). Refused with
// AppError::InvalidData, never a crash, when the bytes do not match
// `mime_type`, the renderer cannot read them, the page does not exist or a
// limit is passed.
Result<Picture> render(std::string_view bytes, std::string_view mime_type, int64_t page,
                       const Limits& limits = {});

}  // namespace kinfolio::preview
