// A strict RFC 4648 codec, written here because the decoder must refuse what
// the common lenient ones accept (whitespace, missing or extra padding,
// non-zero trailing bits) and must give a message of its own (in Chinese, for
// the error texts the page shows) for each kind of refusal. Output buffers are sized exactly before they are
// filled, so a decoded secret is never left behind in a buffer freed by reallocation.

#include "crypto/base64.h"

#include <array>

namespace kinfolio::crypto::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<uint8_t, 256> make_decode_table() {
    std::array<uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    }
    return table;
}
constexpr std::array<uint8_t, 256> kDecodeTable = make_decode_table();

std::string encode(std::span<const uint8_t> bytes, bool padded) {
    const std::size_t full_groups = bytes.size() / 3;
    const std::size_t remainder = bytes.size() % 3;
    std::size_t length = full_groups * 4;
    if (remainder != 0) {
        length += padded ? 4 : remainder + 1;
    }
    std::string text;
    text.reserve(length);

    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(kAlphabet[(group >> 6) & 0x3F]);
        text.push_back(kAlphabet[group & 0x3F]);
    }
    if (remainder == 1) {
        const uint32_t group = uint32_t{bytes[i]} << 16;
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        if (padded) {
            text.append(2, kPad);
        }
    } else if (remainder == 2) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(kAlphabet[(group >> 6) & 0x3F]);
        if (padded) {
            text.push_back(kPad);
        }
    }
    return text;
}

// Messages name the zero-based position and the byte value, so that a
// stray symbol can be found in the stored text.
AppError invalid_symbol(std::size_t offset, char symbol) {
    return AppError::encoding("位置 " + std::to_string(offset) + " 的字符 (字节值 " +
                              std::to_string(static_cast<uint8_t>(symbol)) + ") 不是 Base64 字符");
}

AppError invalid_last_symbol(std::size_t offset, char symbol) {
    return AppError::encoding("位置 " + std::to_string(offset) + " 的最后一个字符 (字节值 " +
                              std::to_string(static_cast<uint8_t>(symbol)) + ") 带有多余的非零位");
}

}  // namespace

std::string encode_padded(std::span<const uint8_t> bytes) {
    return encode(bytes, true);
}

std::string encode_unpadded(std::span<const uint8_t> bytes) {
    return encode(bytes, false);
}

Result<std::vector<uint8_t>> decode_padded(std::string_view text) {
    if (text.size() % 4 != 0) {
        return fail(AppError::encoding("长度 " + std::to_string(text.size()) + " 不是 4 的倍数"));
    }
    if (text.empty()) {
        return std::vector<uint8_t>{};
    }

    // Padding may only fill the last one or two places of the last group,
    // and "=" may not be followed by a symbol.
    std::size_t padding = 0;
    if (text[text.size() - 1] == kPad) {
        padding = text[text.size() - 2] == kPad ? 2 : 1;
    } else if (text[text.size() - 2] == kPad) {
        return fail(AppError::encoding("填充符号 = 只能出现在末尾"));
    }
    const std::size_t symbols = text.size() - padding;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (kDecodeTable[static_cast<uint8_t>(text[i])] == kInvalid) {
            return fail(invalid_symbol(i, text[i]));
        }
    }

    // The bits of the last symbol that fall beyond the final byte must be zero,
    // so that every byte string has exactly one encoding.
    if (padding > 0) {
        const std::size_t last = symbols - 1;
        const uint8_t value = kDecodeTable[static_cast<uint8_t>(text[last])];
        const uint8_t unused_bits = padding == 2 ? 0x0F : 0x03;
        if ((value & unused_bits) != 0) {
            return fail(invalid_last_symbol(last, text[last]));
        }
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 - padding);
    uint32_t group = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        group = (group << 6) | kDecodeTable[static_cast<uint8_t>(text[i])];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
            group &= (1u << bits) - 1;
        }
    }
    return bytes;
}

}  // namespace kinfolio::crypto::base64
