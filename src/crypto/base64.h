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

// The length of the padded Base64 of `byte_count` bytes.
constexpr std::size_t encoded_size(std::size_t byte_count) {
    return (byte_count + 2) / 3 * 4;
}

// encode_padded into `out`, which holds encoded_size(bytes.size()) places.
// The bytes may lie inside `out` itself when they end where `out` ends:
// each group of three is read before its four symbols are written, and the
// symbols never reach bytes not yet read (so a buffer can turn its tail into
// the Base64 of it without a second buffer).
void encode_padded_into(std::span<const uint8_t> bytes, char* out);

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
