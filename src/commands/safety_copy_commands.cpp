/*
 * Lists the safety copies and turns a chosen one into backup text, both starting from a new call
 * to state.safety_copies.list(), so a name works only while that list holds it.
 */
#include "commands/safety_copy_commands.h"

#include <algorithm>

#include "backup/writer.h"

namespace kinfolio::commands {

Result<std::vector<SafetyCopyListing>> list_safety_copies(AppState& state) {
    KF_TRY_ASSIGN(const std::vector<SafetyCopy> copies, state.safety_copies.list());
    std::vector<SafetyCopyListing> listing;
    listing.reserve(copies.size());
    for (const SafetyCopy& copy : copies) {
        listing.push_back({copy.file_name, copy.taken_at, static_cast<int64_t>(copy.size_bytes),
                           std::string(safety_copy_names::reason_word(copy.reason))});
    }
    return listing;
}

Result<JsonText> read_safety_copy(AppState& state, std::string_view file_name) {
    // Only a name the list gives: a path, "..", a link or a file of another
    // form is no safety copy.
    KF_TRY_ASSIGN(const std::vector<SafetyCopy> copies, state.safety_copies.list());
    if (std::ranges::find(copies, file_name, &SafetyCopy::file_name) == copies.end()) {
        return fail(AppError::argument("read_safety_copy", "fileName", "没有这个安全副本"));
    }
    // Opens the copy as a Database of its own, so the rows come from it and not from
    // state.database; the unique_ptr releases it on return, after the text has been built.
    KF_TRY_ASSIGN(const std::unique_ptr<Database> copy, state.safety_copies.load(file_name));
    KF_TRY_ASSIGN(const FamilyRows rows, copy->read_backup());
    return JsonText{backup_document_json_string(rows)};
}

}  // namespace kinfolio::commands
