#pragma once

#include <string_view>

#include "commands/app_state.h"
#include "commands/replies.h"

namespace kinfolio::commands {

// The safety copies (db/safety_copies.h) as the page sees them.

// [{"file_name", "taken_at", "size_bytes", "reason": "wipe"|"restore"}], newest first.
Result<JsonText> list_safety_copies(AppState& state);

// The copy named `file_name` as a plain backup document (the same writer as
// export_data), as one JSON string. `file_name` must be one of the names
// list_safety_copies gives (a bare name: no folder, no ".."); anything else
// is an argument error. The copy itself is not changed.
Result<JsonText> read_safety_copy(AppState& state, std::string_view file_name);

}  // namespace kinfolio::commands
