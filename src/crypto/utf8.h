#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kinfolio::crypto::utf8 {

// Checks that `bytes` are well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut-off sequence). The error is the
// converter's own message naming the offset of the first bad byte.
std::expected<void, std::string> validate(std::span<const uint8_t> bytes);

}  // namespace kinfolio::crypto::utf8
