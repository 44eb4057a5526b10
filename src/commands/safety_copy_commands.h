#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/app_state.h"
#include "commands/replies.h"
#include "models/field_rules.h"
#include "models/record_fields.h"

namespace kinfolio::commands {

// The safety copies (db/safety_copies.h) as the page sees them.

// One copy: its file name, when it was taken (local "YYYY-MM-DD HH:MM:SS"),
// its size and why it was taken (rules::kSafetyCopyReasons).
struct SafetyCopyListing {
    std::string file_name;
    std::string taken_at;
    int64_t size_bytes = 0;
    std::string reason;

    bool operator==(const SafetyCopyListing&) const = default;
};

// Every copy, newest first.
Result<std::vector<SafetyCopyListing>> list_safety_copies(AppState& state);

// The copy named `file_name` as a plain backup document (the same writer as
// export_data), as one JSON string. `file_name` must be one of the names
// list_safety_copies gives (a bare name: no folder, no ".."); anything else
// is an argument error. The copy itself is not changed.
Result<JsonText> read_safety_copy(AppState& state, std::string_view file_name);

}  // namespace kinfolio::commands

namespace kinfolio {

template <>
struct Description<commands::SafetyCopyListing> {
    static constexpr std::string_view name = "SafetyCopy";
    static constexpr auto fields =
        std::make_tuple(field("file_name", &commands::SafetyCopyListing::file_name),
                        field("taken_at", &commands::SafetyCopyListing::taken_at),
                        field("size_bytes", &commands::SafetyCopyListing::size_bytes),
                        field("reason", &commands::SafetyCopyListing::reason, Written::Always,
                              Presence::Required, rules::kSafetyCopyReasons));
};

}  // namespace kinfolio
