#include "db/minutes_text.h"

#include <algorithm>
#include <charconv>

namespace kinfolio {

std::optional<int64_t> parse_minutes_text(std::string_view text) {
    // std::from_chars takes a leading "-" but not a "+", so the sign is
    // checked here and a "+" dropped before the conversion.
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    const bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                           [](char c) { return c >= '0' && c <= '9'; });
    if (!all_digits) {
        return std::nullopt;
    }
    const std::string_view number = text.front() == '+' ? digits : text;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;  // outside the 64-bit signed range
    }
    return value;
}

}  // namespace kinfolio
