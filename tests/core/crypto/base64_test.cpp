#include "crypto/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinfolio::crypto {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors) {
    struct Vector {
        std::string plain, padded, unpadded;
    };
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
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(*decoded, bytes_of(v.plain));
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    std::vector<uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(255 - i);
    for (std::size_t length : {254u, 255u, 256u}) {
        const std::vector<uint8_t> input(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(base64::decode_padded(base64::encode_padded(input)), input);
    }
}

TEST(Base64Test, DecoderRejectsEverythingButCanonicalPaddedText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zg", "Invalid input length: 2"},           // padding missing
        {"Zg=", "Invalid input length: 3"},
        {"Zm9vY", "Invalid input length: 5"},
        {"Zm-v", "Invalid symbol 45, offset 2."},    // URL-safe alphabet
        {"Zm_v", "Invalid symbol 95, offset 2."},
        {"Zm9\n", "Invalid symbol 10, offset 3."},   // no whitespace
        {"Zm 9", "Invalid symbol 32, offset 2."},
        {"\xc3\xa9Zg", "Invalid symbol 195, offset 0."},
        {"Zg==Zm9v", "Invalid symbol 61, offset 2."},  // padding only at the end
        {"Z===", "Invalid symbol 61, offset 1."},
        {"====", "Invalid symbol 61, offset 0."},
        {"Zm=v", "Invalid padding"},
        {"Zh==", "Invalid last symbol 104, offset 1."},  // trailing bits 0001
        {"Zm9=", "Invalid last symbol 57, offset 2."},   // trailing bits 01
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto decoded = base64::decode_padded(text);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), message);
    }
}

}  // namespace
}  // namespace kinfolio::crypto
