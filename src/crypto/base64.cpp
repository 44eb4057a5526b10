// A strict RFC 4648 codec, written here because the decoder must refuse what
// the common lenient ones accept (whitespace, missing or extra padding,
// non-zero trailing bits) and must give a message of its own (in Chinese, for
// the error texts the page shows) for each kind of refusal. Output buffers are sized exactly before they are
// filled, so a decoded secret is never left behind in a buffer freed by reallocation.

#include "crypto/base64.h"

#include <array>

#include "crypto/secret_bytes.h"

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

// A group of four symbols decodes to the OR of one entry of each table: the
// symbol's six bits at its place in the group's 24, or kRefusedBit for a
// byte outside the alphabet.
constexpr uint32_t kRefusedBit = 0x80000000U;
struct GroupTables {
    std::array<uint32_t, 256> first, second, third, fourth;
};
constexpr GroupTables make_group_tables() {
    GroupTables tables{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const uint8_t value = kDecodeTable[byte];
        const bool refused = value == kInvalid;
        tables.first[byte] = refused ? kRefusedBit : uint32_t{value} << 18;
        tables.second[byte] = refused ? kRefusedBit : uint32_t{value} << 12;
        tables.third[byte] = refused ? kRefusedBit : uint32_t{value} << 6;
        tables.fourth[byte] = refused ? kRefusedBit : uint32_t{value};
    }
    return tables;
}
constexpr GroupTables kGroupTables = make_group_tables();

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

void encode_padded_into(std::span<const uint8_t> bytes, char* out) {
    const std::size_t size = bytes.size();
    const uint8_t* in = bytes.data();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = kAlphabet[(group >> 18) & 0x3F];
        out[1] = kAlphabet[(group >> 12) & 0x3F];
        out[2] = kAlphabet[(group >> 6) & 0x3F];
        out[3] = kAlphabet[group & 0x3F];
        out += 4;
    }
    if (i < size) {
        const bool two = i + 2 == size;
        const uint32_t group = (uint32_t{in[i]} << 16) | (two ? uint32_t{in[i + 1]} << 8 : 0U);
        out[0] = kAlphabet[(group >> 18) & 0x3F];
        out[1] = kAlphabet[(group >> 12) & 0x3F];
        out[2] = two ? kAlphabet[(group >> 6) & 0x3F] : kPad;
        out[3] = kPad;
    }
}

std::string encode_unpadded(std::span<const uint8_t> bytes) {
    return encode(bytes, false);
}

Result<std::size_t> decoded_size(std::string_view text) {
    if (text.size() % 4 != 0) {
        return fail(AppError::encoding("长度 " + std::to_string(text.size()) + " 不是 4 的倍数"));
    }
    if (text.empty()) {
        return std::size_t{0};
    }
    // Padding may only fill the last one or two places of the last group,
    // and "=" may not be followed by a symbol.
    std::size_t padding = 0;
    if (text[text.size() - 1] == kPad) {
        padding = text[text.size() - 2] == kPad ? 2 : 1;
    } else if (text[text.size() - 2] == kPad) {
        return fail(AppError::encoding("填充符号 = 只能出现在末尾"));
    }
    return text.size() / 4 * 3 - padding;
}

Result<void> decode_padded_into(std::string_view text, std::span<uint8_t> out) {
    KF_TRY_ASSIGN(const std::size_t size, decoded_size(text));
    if (out.size() != size) {
        return fail(AppError::encoding("解码缓冲区大小不符"));
    }
    if (text.empty()) {
        return {};
    }
    const std::size_t padding = text.size() / 4 * 3 - size;
    const std::size_t symbols = text.size() - padding;
    // Every group but the last, four symbols at a time; a symbol outside the
    // alphabet sets the top bit of the group's value.
    const std::size_t full_groups = text.size() / 4 - 1;
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    uint8_t* written = out.data();
    uint32_t refused = 0;
    for (std::size_t group = 0; group < full_groups; ++group, in += 4, written += 3) {
        const uint32_t value = kGroupTables.first[in[0]] | kGroupTables.second[in[1]] |
                               kGroupTables.third[in[2]] | kGroupTables.fourth[in[3]];
        refused |= value;
        written[0] = static_cast<uint8_t>(value >> 16);
        written[1] = static_cast<uint8_t>(value >> 8);
        written[2] = static_cast<uint8_t>(value);
    }
    // The last group, its padding left out.
    uint32_t last = 0;
    for (std::size_t place = 0; place < 4 - padding; ++place) {
        const uint8_t symbol = kDecodeTable[in[place]];
        refused |= symbol == kInvalid ? kRefusedBit : 0;
        last |= uint32_t{symbol} << (18 - 6 * place);
    }
    if ((refused & kRefusedBit) != 0) {
        // The first symbol outside the alphabet, for the message.
        for (std::size_t i = 0; i < symbols; ++i) {
            if (kDecodeTable[static_cast<uint8_t>(text[i])] == kInvalid) {
                return fail(invalid_symbol(i, text[i]));
            }
        }
    }
    // The bits of the last symbol that fall beyond the final byte must be zero,
    // so that every byte string has exactly one encoding.
    if (padding > 0) {
        const std::size_t last_symbol = symbols - 1;
        const uint8_t value = kDecodeTable[static_cast<uint8_t>(text[last_symbol])];
        const uint8_t unused_bits = padding == 2 ? 0x0F : 0x03;
        if ((value & unused_bits) != 0) {
            return fail(invalid_last_symbol(last_symbol, text[last_symbol]));
        }
    }
    for (std::size_t place = 0; place < 3 - padding; ++place) {
        written[place] = static_cast<uint8_t>(last >> (16 - 8 * place));
    }
    return {};
}

Result<std::vector<uint8_t>> decode_padded(std::string_view text) {
    KF_TRY_ASSIGN(const std::size_t size, decoded_size(text));
    std::vector<uint8_t> bytes(size);
    KF_TRY(decode_padded_into(text, bytes));
    return bytes;
}

Result<void> decode_padded_into(std::string_view text, std::string& out) {
    KF_TRY_ASSIGN(const std::size_t size, decoded_size(text));
    // Sized once, never grown while filled: nothing decoded is left in a
    // buffer freed by a reallocation.
    if (out.capacity() < size) {
        crypto::cleanse(out.data(), out.capacity());
        out = std::string();
        out.reserve(size);
    }
    // (The count the callback is given may be the capacity, not `size`.)
    out.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
    return decode_padded_into(text, std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()));
}

}  // namespace kinfolio::crypto::base64
