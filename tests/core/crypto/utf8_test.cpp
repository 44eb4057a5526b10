/*
 * Checks utf8::validate from both sides: well-formed text must be accepted, and malformed bytes
 * must be refused with an exact message that names where the faulty sequence starts.
 */
#include "crypto/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinfolio::crypto {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(CryptoUtf8Test, AcceptsWellFormedText) {
    // The escaped samples include the edges of the valid range: F4 8F BF BF is U+10FFFF, and ED 9F
    // BF is U+D7FF, the last code point before the surrogates.
    for (const std::string text : {"", "ascii", "应用已锁定", "\xf0\x9f\x94\x92", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"}) {
        EXPECT_TRUE(utf8::validate(bytes_of(text)).has_value()) << text;
    }
}

TEST(CryptoUtf8Test, RejectsMalformedSequencesNamingTheOffset) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ab\xff", "invalid utf-8 sequence at offset 2"},
        {"\x80", "invalid utf-8 sequence at offset 0"},          // lone continuation
        {"\xc0\xaf", "invalid utf-8 sequence at offset 0"},      // overlong "/"
        {"\xe0\x80\xaf", "invalid utf-8 sequence at offset 0"},  // overlong
        {"\xed\xa0\x80", "invalid utf-8 sequence at offset 0"},  // surrogate U+D800
        {"\xf4\x90\x80\x80", "invalid utf-8 sequence at offset 0"},  // above U+10FFFF
        {"x\xe5\x8a", "incomplete utf-8 sequence at offset 1"},
    };
    for (const auto& [text, message] : cases) {
        const auto result = utf8::validate(bytes_of(text));
        ASSERT_FALSE(result.has_value()) << message;
        // The offset marks where the sequence starts, so x followed by E5 8A reports 1, not the
        // end of the input.
        EXPECT_EQ(result.error(), message);
    }
}

}  // namespace
}  // namespace kinfolio::crypto
