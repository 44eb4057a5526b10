/*
 * Pins the Base64 coder from both sides: known vectors and round trips for what it produces, exact
 * error texts for what it refuses. The buffer variants are held to the same results, including
 * encoding over the input's own bytes and decoding into strings that are too long, too short or
 * empty. Decoding is strict, so padding, alphabet and unused bits must all be canonical.
 */
#include "crypto/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace kinfolio::crypto {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors) {
    struct Vector {
        std::string plain, padded, unpadded;
    };
    // The last pair reaches the two symbols that the URL-safe alphabet replaces: bytes fb ff split
    // into 62, 63 and 60, which are +, / and 8.
    const std::vector<Vector> vectors = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff", "+/8=", "+/8"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.padded);
        EXPECT_EQ(base64::encode_padded(bytes_of(v.plain)), v.padded);
        EXPECT_EQ(base64::encode_unpadded(bytes_of(v.plain)), v.unpadded);
        const auto decoded = base64::decode_padded(v.padded);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().display();
        EXPECT_EQ(*decoded, bytes_of(v.plain));
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(255 - i);
    // These lengths leave 2, 0 and 1 bytes after the last full group of three, so both paddings
    // and none are covered; the 256-byte input holds each value once.
    for (std::size_t length : {254u, 255u, 256u}) {
        const std::vector<uint8_t> input(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(base64::decode_padded(base64::encode_padded(input)), input);
    }
}

// Encoding into a buffer gives encode_padded's text, whether the bytes lie
// elsewhere or at the buffer's own end (the Base64 then replaces them).
TEST(Base64Test, EncodesIntoABufferOrOverTheBytesAtItsEnd) {
    for (const std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 254u, 255u, 256u, 3001u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> input(length);
        for (std::size_t i = 0; i < length; ++i)
            input[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::string expected = base64::encode_padded(input);
        ASSERT_EQ(base64::encoded_size(length), expected.size());

        std::string apart(expected.size(), '?');
        base64::encode_padded_into(input, apart.data());
        EXPECT_EQ(apart, expected);

        std::string over(expected.size(), '?');
        // For 6 bytes the text takes 8 characters, so the bytes start at 2. Encoding front to
        // back, the first group reads 2 to 4 and writes 0 to 3, the second reads 5 to 7 and writes
        // 4 to 7: a group must be read whole before its characters are stored.
        const std::size_t at = over.size() - length;
        std::copy(input.begin(), input.end(), over.begin() + static_cast<std::ptrdiff_t>(at));
        base64::encode_padded_into(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(over.data()) + at, length),
            over.data());
        EXPECT_EQ(over, expected);
    }
}

TEST(Base64Test, DecoderRejectsEverythingButCanonicalPaddedText) {
    // A bad length is reported before bad padding, as Zg= shows. Two symbols carry 12 bits for one
    // byte, so the low four bits of the second must be zero: g is 32 and passes, while h is 33 and
    // would otherwise decode to the same byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zg", "长度 2 不是 4 的倍数"},  // padding missing
        {"Zg=", "长度 3 不是 4 的倍数"},
        {"Zm9vY", "长度 5 不是 4 的倍数"},
        {"Zm-v", "位置 2 的字符 (字节值 45) 不是 Base64 字符"},  // URL-safe alphabet
        {"Zm_v", "位置 2 的字符 (字节值 95) 不是 Base64 字符"},
        {"Zm9\n", "位置 3 的字符 (字节值 10) 不是 Base64 字符"},  // no whitespace
        {"Zm 9", "位置 2 的字符 (字节值 32) 不是 Base64 字符"},
        {"\xc3\xa9Zg", "位置 0 的字符 (字节值 195) 不是 Base64 字符"},
        {"Zg==Zm9v", "位置 2 的字符 (字节值 61) 不是 Base64 字符"},  // padding only at the end
        {"Z===", "位置 1 的字符 (字节值 61) 不是 Base64 字符"},
        {"====", "位置 0 的字符 (字节值 61) 不是 Base64 字符"},
        {"Zm=v", "填充符号 = 只能出现在末尾"},
        {"Zh==", "位置 1 的最后一个字符 (字节值 104) 带有多余的非零位"},  // trailing bits 0001
        {"Zm9=", "位置 2 的最后一个字符 (字节值 57) 带有多余的非零位"},   // trailing bits 01
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto decoded = base64::decode_padded(text);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind(), AppError::Kind::Encoding);
        EXPECT_EQ(decoded.error().payload(), message);
    }
}

// Long texts go through the decoder's group-at-a-time loop: a stray symbol
// is still named at its own position, wherever it falls, and a reused
// buffer holds exactly the bytes of the text decoded last.
TEST(Base64Test, LongTextsDecodeIntoBuffersAndNameTheirFirstStraySymbol) {
    std::vector<uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 131 + 7) % 256);
    for (std::size_t length : {2998u, 2999u, 3000u}) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const std::string text = base64::encode_padded(input);
        // Longer than the result: decoding has to cut the string back to the decoded length, or
        // leftover x characters would fail the comparison.
        std::string out(5000, 'x');
        ASSERT_TRUE(base64::decode_padded_into(text, out).has_value());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), input);
        EXPECT_EQ(base64::decoded_size(text).value(), length);
    }
    const std::string text = base64::encode_padded(bytes);  // 4000 symbols, no padding
    // Positions 3996 and 3999 lie in the last group of four, the others before it. The = at 2001
    // stands inside the text, so it is named as a stray symbol and not taken as padding.
    const std::vector<std::pair<std::size_t, char>> strays = {
        {0, '-'}, {1717, '\n'}, {2001, '='}, {3996, '.'}, {3999, '\xff'}};
    for (const auto& [at, symbol] : strays) {
        SCOPED_TRACE(at);
        std::string damaged = text;
        damaged[at] = symbol;
        if (at + 2 < damaged.size()) {
            damaged[at + 2] = '_';  // a second stray after the first
        }
        std::string out;
        const auto decoded = base64::decode_padded_into(damaged, out);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().payload(), "位置 " + std::to_string(at) + " 的字符 (字节值 " +
                                                 std::to_string(static_cast<uint8_t>(symbol)) +
                                                 ") 不是 Base64 字符");
    }
    // A buffer that must grow, from empty and from one shorter than the bytes.
    for (std::string out : {std::string(), std::string(17, 'x')}) {
        // 28 symbols decode to 21 bytes, more than the 17 already there.
        ASSERT_TRUE(base64::decode_padded_into("Zm9vYmFyZm9vYmFyZm9vYmFyZm9v", out).has_value());
        EXPECT_EQ(out, "foobarfoobarfoobarfoo");
    }
    // The text is valid and needs 3000 bytes; a byte vector of 10 is refused where a string would
    // have been resized.
    std::vector<uint8_t> wrong_size(10);
    EXPECT_FALSE(base64::decode_padded_into(text, wrong_size).has_value());
}

}  // namespace
}  // namespace kinfolio::crypto
