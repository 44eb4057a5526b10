// libFuzzer target: arbitrary bytes against the preview renderer.
//
// The first byte chooses the declared type and the page; the rest is the
// file. The renderer must answer every input with a picture or an
// InvalidData error, never crash, hang on memory or leak. A picture it
// answers is a PNG no larger than the limit asked.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "preview/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr std::string_view kTypes[] = {"application/pdf", "image/jpeg", "image/png", "image/heic"};
    // 'p', 'j', 'n' and 'h' (the seeds' first bytes) choose the types in order; other bytes choose by value.
    std::size_t type = data[0] % 4;
    switch (data[0]) {
        case 'p':
            type = 0;
            break;
        case 'j':
            type = 1;
            break;
        case 'n':
            type = 2;
            break;
        case 'h':
            type = 3;
            break;
        default:
            break;
    }
    const int64_t page = (data[0] >> 6) & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const kinfolio::preview::Limits limits{.longest_edge = 64, .max_source_pixels = 4'000'000};
    const auto picture = kinfolio::preview::render(bytes, kTypes[type], page, limits);
    if (!picture) {
        if (picture.error().kind() != kinfolio::AppError::Kind::InvalidData) {
            std::abort();
        }
        return 0;
    }
    if (!picture->png.starts_with("\x89PNG") || picture->width < 1 || picture->height < 1 ||
        picture->width > limits.longest_edge || picture->height > limits.longest_edge) {
        std::abort();
    }
    return 0;
}
