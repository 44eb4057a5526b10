/*
 * Checks UTF-8 validation and repair on well-formed text, boundary code points and broken
 * sequences. find_utf8_error and is_valid_utf8 must agree on each input, and whatever
 * replace_invalid_utf8 returns must pass validation.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace kinfolio::text {
namespace {

TEST(Utf8Test, FindsTheFirstIllFormedSequence) {
    struct Case {
        std::string bytes;
        std::optional<std::size_t> offset;  // nothing: well-formed
        // True only when the text ends inside a sequence that further bytes could still complete;
        // a wrong byte in the middle leaves it false.
        bool incomplete = false;
    };
    // The offset is where the bad sequence starts, not the byte that breaks it: "x\xE5\xBC" gives
    // 1. The string with a NUL passes its length, 10, since it would otherwise end at the NUL.
    const Case cases[] = {
        {"", std::nullopt},
        {"plain ascii text longer than eight bytes", std::nullopt},
        {"张三 体检 2024", std::nullopt},
        {"\xF0\x9F\x98\x80 emoji after ascii", std::nullopt},  // U+1F600
        {"\xF4\x8F\xBF\xBF", std::nullopt},                    // U+10FFFF, the largest
        {"\xED\x9F\xBF", std::nullopt},                        // U+D7FF, just below the surrogates
        {std::string("nul\0inside", 10), std::nullopt},
        {"abcdefgh\x80", 8},  // stray continuation after a fast-path word
        {"ab\xFF", 2},
        {"\xC0\xAF", 0},          // overlong "/"
        {"\xE0\x80\xAF", 0},      // overlong three-byte form
        {"\xED\xA0\x80", 0},      // UTF-16 surrogate U+D800
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"x\xE5\xBC", 1, true},  // cut off by the end
        {"\xE5\xBC"
         "a",
         0},  // continuation missing
    };
    for (const Case& c : cases) {
        const auto error = find_utf8_error(c.bytes);
        EXPECT_EQ(is_valid_utf8(c.bytes), !c.offset.has_value()) << ::testing::PrintToString(c.bytes);
        // Must stop the test on a mismatch, because *c.offset is read below.
        ASSERT_EQ(error.has_value(), c.offset.has_value()) << ::testing::PrintToString(c.bytes);
        if (error) {
            EXPECT_EQ(error->offset, *c.offset) << ::testing::PrintToString(c.bytes);
            EXPECT_EQ(error->incomplete, c.incomplete) << ::testing::PrintToString(c.bytes);
        }
    }
}

// Replacement goes byte by byte, not once per sequence: the two bytes E5 BC become two U+FFFD,
// each written as EF BF BD.
TEST(Utf8Test, ReplacesEachIllFormedByteWithTheReplacementCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"张三 ok", "张三 ok"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE5\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a cut-off sequence at the end
        {"\xC0\xAF/", "\xEF\xBF\xBD\xEF\xBF\xBD/"},
    };
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(replace_invalid_utf8(bytes), valid);
        EXPECT_TRUE(is_valid_utf8(replace_invalid_utf8(bytes)));
    }
}

}  // namespace
}  // namespace kinfolio::text
