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

// The number of bytes `text` decodes to, checking only its length and where
// its padding stands (the errors decode_padded gives for those).
Result<std::size_t> decoded_size(std::string_view text);

// decode_padded into `out`, which must be decoded_size(text) bytes long
// (Encoding error otherwise); on an error its contents are unspecified.
Result<void> decode_padded_into(std::string_view text, std::span<uint8_t> out);

// decode_padded into `out`, resized to the decoded size; its buffer is
// reused when large enough (a restore decodes one file after another into
// one buffer), else wiped and replaced by one of exactly that size.
Result<void> decode_padded_into(std::string_view text, std::string& out);

}  // namespace kinfolio::crypto::base64
