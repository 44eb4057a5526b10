#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinfolio::crypto::base64 {

// RFC 4648 standard alphabet ("+", "/").
std::string encode_padded(std::span<const uint8_t> bytes);
std::string encode_unpadded(std::span<const uint8_t> bytes);

// Strict padded decoding: length a multiple of four, canonical "=" padding,
// zero trailing bits, nothing outside the alphabet. The error is the
// decoder's own message (English, e.g. "Invalid symbol 45, offset 3.").
std::expected<std::vector<uint8_t>, std::string> decode_padded(std::string_view text);

}  // namespace kinfolio::crypto::base64
