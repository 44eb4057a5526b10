/*
 * Writes and reads both directions of the exchange between the core and its preview helper: short
 * text fields, then raw bytes that run to the end of the stream without a length. request_header()
 * pairs with read_request() and answer_of() with picture_of_answer(), so a field added or moved in
 * one must change in its partner too.
 */
#include "preview/helper_protocol.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kinfolio::preview {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
constexpr std::string_view kOk = "ok ";
constexpr std::string_view kRefused = "refused\n";

// Takes the text up to the next `end` off the front of `input`.
std::optional<std::string_view> take_until(std::string_view& input, char end) {
    // From "640 480 1\n" a space takes "640" and leaves "480 1\n", the separator dropped. When
    // `end` is absent, `input` stays as it was.
    const std::size_t at = input.find(end);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view taken = input.substr(0, at);
    input.remove_prefix(at + 1);
    return taken;
}

// Accepts a missing field so that take_until() can be passed straight in. The whole text must be a
// number that fits: "12x", " 5" and an overflowing value give nothing, while "-1" passes and is
// left to the caller's range check.
template <typename Number>
std::optional<Number> number_of(std::optional<std::string_view> text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::unexpected<AppError> no_preview(std::string_view why) {
    return fail(AppError::invalid_data("无法预览此文件（" + std::string(why) + "）"));
}

// The type must hold no newline, as that ends its field. Page points travel as whole numbers, so
// 800.4 is sent as 800, and a value that rounds to 0 is refused by read_request().
std::string request_header(const RenderRequest& request) {
    return request.mime_type + "\n" + std::to_string(request.page) + "\n" +
           std::to_string(request.limits.longest_edge) + "\n" +
           std::to_string(request.limits.max_source_pixels) + "\n" +
           std::to_string(std::lround(request.limits.max_page_points)) + "\n";
}

std::optional<std::pair<RenderRequest, std::size_t>> read_request(std::string_view input) {
    // Kept because take_until() shortens `input`. For "image/png\n0\n1600\n100\n200\n" plus a
    // file, the difference at the end is 25, the offset where the file's bytes begin.
    const std::size_t size = input.size();
    RenderRequest request;
    const auto type = take_until(input, '\n');
    const auto page = number_of<int64_t>(take_until(input, '\n'));
    const auto edge = number_of<int>(take_until(input, '\n'));
    const auto pixels = number_of<int64_t>(take_until(input, '\n'));
    const auto points = number_of<int64_t>(take_until(input, '\n'));
    // The limits must be at least 1; the page number is passed on without a range check.
    if (!type || !page || !edge || !pixels || !points || *edge < 1 || *pixels < 1 || *points < 1) {
        return std::nullopt;
    }
    request.mime_type = std::string(*type);
    request.page = *page;
    request.limits = {
        .longest_edge = *edge, .max_source_pixels = *pixels, .max_page_points = static_cast<double>(*points)};
    return std::pair{std::move(request), size - input.size()};
}

std::string answer_of(const Result<Picture>& rendered) {
    if (!rendered) {
        return std::string(kRefused) + rendered.error().payload();
    }
    return std::string(kOk) + std::to_string(rendered->width) + " " + std::to_string(rendered->height) + " " +
           std::to_string(rendered->page_count) + "\n" + rendered->png;
}

Result<Picture> picture_of_answer(std::string_view answer) {
    if (answer.starts_with(kRefused)) {
        answer.remove_prefix(kRefused.size());
        // The helper's message is used as it came, not wrapped by no_preview() again.
        return fail(AppError::invalid_data(std::string(answer)));
    }
    if (!answer.starts_with(kOk)) {
        return no_preview("预览程序的回答无法读取");
    }
    answer.remove_prefix(kOk.size());
    Picture picture;
    const auto width = number_of<int64_t>(take_until(answer, ' '));
    const auto height = number_of<int64_t>(take_until(answer, ' '));
    const auto pages = number_of<int64_t>(take_until(answer, '\n'));
    // By now the three fields are gone from `answer`, so what is left must begin as a PNG; the
    // image itself is not decoded here.
    if (!width || !height || !pages || *width < 1 || *height < 1 || *pages < 1 ||
        !answer.starts_with(kPngSignature)) {
        return no_preview("预览程序的回答无法读取");
    }
    picture.width = *width;
    picture.height = *height;
    picture.page_count = *pages;
    picture.png = std::string(answer);
    return picture;
}

}  // namespace kinfolio::preview
