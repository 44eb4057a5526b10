#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kinfolio::json_string {

// The offset of the quote that closes the JSON string literal opened by the
// quote at `open` in `text` (the first quote after it that no backslash
// escapes), or nothing when the text ends first. Only the literal's extent
// is found here; decode() checks what lies between the quotes.
std::optional<std::size_t> closing_quote(std::string_view text, std::size_t open);

// The text a JSON string literal's body (what lies between its quotes)
// stands for, its escapes decoded in one pass, or nothing when nlohmann's
// parser would refuse the literal: a raw byte below 0x20 or a raw quote, an
// escape other than \" \\ \/ \b \f \n \r \t \uXXXX, a \u escape without four
// hex digits, a UTF-16 surrogate that is not half of a pair, or bytes that
// are not well-formed UTF-8.
std::optional<std::string> decode(std::string_view body);

// A string literal of a text, decoded.
struct Literal {
    std::size_t closing;  // offset of its closing quote
    std::string value;
};

// The literal opened by the quote at `open` in `text`, decoded as decode()
// decodes its body in the same pass that finds its closing quote; nothing
// when it is refused or the text ends first. The pass writes into room for
// the whole rest of the text (given back when the text goes on well past the
// literal), so it suits one large value of a text, not each of many.
std::optional<Literal> decode_literal(std::string_view text, std::size_t open);

// Where a literal decoded in place closed and how long its value is.
struct InPlace {
    std::size_t closing;  // offset of its closing quote
    std::size_t size;     // of the value, written from the buffer's first byte on
};

// decode_literal for the literal opened at `open` (7 or more) in a buffer the
// caller lets it overwrite: the value is written from the buffer's first
// byte on, staying at least eight bytes behind the reading, so no second
// buffer is needed. What follows the closing quote is left as it was; the
// bytes before it are overwritten or left. Nothing when the literal is
// refused, the text ends inside it or `open` is below 7.
std::optional<InPlace> decode_literal_in_place(std::span<char> buffer, std::size_t open);

}  // namespace kinfolio::json_string
