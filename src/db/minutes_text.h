#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kinfolio {

// Reads the stored text of the auto-lock setting: an optional single "+" or
// "-", then one or more ASCII digits and nothing else (leading zeros allowed),
// within the 64-bit signed range. Any other text is absent.
std::optional<int64_t> parse_minutes_text(std::string_view text);

}  // namespace kinfolio
