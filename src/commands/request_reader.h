#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kinfolio::commands {

// String values from this many bytes (their literal's body) up are decoded by
// the request reader itself; shorter ones are left to the JSON library.
inline constexpr std::size_t kLargeStringBytes = 64 * 1024;

// The request text as nlohmann::json::parse(text, nullptr, false) reads it:
// the same value for every text it accepts, a discarded value for every text
// it refuses. The string values of at least `large_string_bytes` bytes (a
// whole backup) are found by their quotes and unescaped once, straight into
// the string the value keeps (json_string::decode), and only the rest of the
// text goes through the JSON library, whose lexer takes about 20 ns a byte
// and copies each string it reads once more. Object keys are always left to
// the library. Every copy of the text's bytes the reader makes on the way
// is wiped before it is freed; the value it answers is the caller's to wipe.
nlohmann::json read_request(std::string_view text, std::size_t large_string_bytes = kLargeStringBytes);

// read_request for a request whose buffer the caller hands over (the window's
// queue owns each request's text): the first large string value, when at
// least seven bytes precede its quote, is unescaped in the buffer itself,
// which then becomes that value, so that no second buffer of its size is
// made. `buffer` is left empty, its bytes wiped.
nlohmann::json read_request_in_place(std::string& buffer, std::size_t large_string_bytes = kLargeStringBytes);

}  // namespace kinfolio::commands
