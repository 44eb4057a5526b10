/*
 * Checks the UTF-8 validator against a table of byte strings, each paired with the expected
 * verdict. The accepted entries cover empty text, the upper end of the code range and an embedded
 * nul; the rejected ones cover each way a sequence can be malformed.
 */
#include "db/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kinfolio {
namespace {

TEST(TextColumnUtf8Test, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The nul case passes its length, 3 + 1 + 6 = 10, because a plain literal would end at the
    // nul. The literal before "a" is split because a hex escape would otherwise swallow that
    // letter as another digit.
    const Case cases[] = {
        {"", true},
        {"plain ascii text longer than eight bytes", true},
        {"张三 体检 2024", true},
        {"\xF0\x9F\x98\x80 emoji after ascii", true},           // U+1F600
        {"\xF4\x8F\xBF\xBF", true},                             // U+10FFFF, the largest
        {std::string("nul\0inside", 10), true},
        {"abcdefgh\x80", false},                                // stray continuation after a fast-path word
        {"\xC0\xAF", false},                                    // overlong "/"
        {"\xE0\x80\xAF", false},                                // overlong three-byte form
        {"\xED\xA0\x80", false},                                // UTF-16 surrogate U+D800
        {"\xF4\x90\x80\x80", false},                            // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE5\xBC", false},                                    // truncated
        {"\xE5\xBC" "a", false},                                // continuation missing
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace kinfolio
