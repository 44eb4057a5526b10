#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace kinfolio::crypto::base64 {

// RFC 4648 standard alphabet ("+", "/").
std::string encode_padded(std::span<const uint8_t> bytes);
std::string encode_unpadded(std::span<const uint8_t> bytes);

// Strict padded decoding: length a multiple of four, canonical "=" padding,
// zero trailing bits, nothing outside the alphabet. The error is
// AppError::Encoding with a Chinese message naming the position, e.g.
// "位置 3 的字符 (字节值 45) 不是 Base64 字符".
Result<std::vector<uint8_t>> decode_padded(std::string_view text);

}  // namespace kinfolio::crypto::base64
