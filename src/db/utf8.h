#pragma once

#include <string_view>

namespace kinfolio {

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no
// truncated sequences, no overlong forms, no UTF-16 surrogates and nothing
// above U+10FFFF. SQLite stores whatever bytes it is given as TEXT, so text
// read back from the database is checked with this before it becomes a field.
bool is_valid_utf8(std::string_view bytes);

}  // namespace kinfolio
