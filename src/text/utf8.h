#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::text {

// Where a byte string stops being well-formed UTF-8.
struct Utf8Error {
    std::size_t offset;  // of the first byte of the ill-formed sequence
    bool incomplete;     // the sequence is cut off by the end of the bytes
};

// The first ill-formed sequence in `bytes`, or nothing when all of it is
// well-formed: no stray continuation bytes, no truncated sequences, no
// overlong forms, no UTF-16 surrogates and nothing above U+10FFFF.
//
// Written by hand: the core links no library with a UTF-8 checker (the
// standard library's codecvt is deprecated), and the check runs on every
// text column of every listed row, so plain ASCII is skipped eight bytes at
// a time.
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) {
    return !find_utf8_error(bytes).has_value();
}

// `bytes` with every ill-formed sequence replaced by U+FFFD, so that a text
// carrying foreign bytes (an engine's message quoting stored data) can still
// be written as JSON.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace kinfolio::text
