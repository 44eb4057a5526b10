#include "backup/long_literals.h"

#include "backup/json_string.h"

#include <algorithm>

namespace kinfolio::long_literals {

namespace {

// Whether some stretch of `text` of `min_bytes` holds no quote: any such
// stretch holds a whole window of half its size at a multiple of that size,
// so each window is looked at for a quote (found within a few bytes in a
// text of many short strings, such as a backup without files).
bool has_quote_free_stretch(std::string_view text, std::size_t min_bytes) {
    const std::size_t window = std::max<std::size_t>(min_bytes / 2, 1);
    for (std::size_t at = 0; at + window <= text.size(); at += window) {
        if (text.substr(at, window).find('"') == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<Body> find(std::string_view text, std::size_t min_bytes) {
    std::vector<Body> bodies;
    if (text.size() < min_bytes || !has_quote_free_stretch(text, min_bytes)) {
        return bodies;
    }
    for (std::size_t open = text.find('"'); open != std::string_view::npos;) {
        const std::optional<std::size_t> closing = json_string::closing_quote(text, open);
        if (!closing) {
            break;
        }
        if (*closing - open - 1 >= min_bytes) {
            bodies.push_back({open + 1, *closing});
        }
        open = text.find('"', *closing + 1);
    }
    return bodies;
}

std::size_t Passage::text_offset(std::size_t position) const {
    std::size_t offset = position;
    for (std::size_t index = 0; index < passed; ++index) {
        offset += bodies[index].size();
    }
    return offset;
}

SkippingIterator::SkippingIterator(std::string_view text, std::size_t at, Passage& passage)
    : base_(text.data()), at_(text.data() + at), passage_(&passage) {
    aim();
}

void SkippingIterator::aim() {
    next_body_ = passage_->passed < passage_->bodies.size() ? base_ + passage_->bodies[passage_->passed].begin
                                                            : nullptr;
}

void SkippingIterator::step_over() {
    at_ = base_ + passage_->bodies[passage_->passed].end;
    ++passage_->passed;
    aim();
}

}  // namespace kinfolio::long_literals
