#include "commands/safety_copy_commands.h"

#include <algorithm>

#include "backup/writer.h"
#include "models/json_text.h"

namespace kinfolio::commands {

Result<JsonText> list_safety_copies(AppState& state) {
    KF_TRY_ASSIGN(const std::vector<SafetyCopy> copies, state.safety_copies.list());
    std::string text;
    json_text::Output out(text);
    out.put_syntax('[');
    for (const SafetyCopy& copy : copies) {
        if (&copy != &copies.front()) {
            out.put_syntax(',');
        }
        out.put_syntax("{\"file_name\":");
        json_text::write_string(out, copy.file_name);
        out.put_syntax(",\"taken_at\":");
        json_text::write_string(out, copy.taken_at);
        out.put_syntax(",\"size_bytes\":");
        json_text::write_value(out, static_cast<int64_t>(copy.size_bytes));
        out.put_syntax(",\"reason\":");
        json_text::write_string(out, safety_copy_names::reason_word(copy.reason));
        out.put_syntax('}');
    }
    out.put_syntax(']');
    return JsonText{std::move(text)};
}

Result<JsonText> read_safety_copy(AppState& state, std::string_view file_name) {
    // Only a name the list gives: a path, "..", a link or a file of another
    // form is no safety copy.
    KF_TRY_ASSIGN(const std::vector<SafetyCopy> copies, state.safety_copies.list());
    if (std::ranges::find(copies, file_name, &SafetyCopy::file_name) == copies.end()) {
        return fail(AppError::argument("read_safety_copy", "fileName", "没有这个安全副本"));
    }
    KF_TRY_ASSIGN(const std::unique_ptr<Database> copy, state.safety_copies.load(file_name));
    KF_TRY_ASSIGN(const FamilyRows rows, copy->read_backup());
    return JsonText{backup_document_json_string(rows)};
}

}  // namespace kinfolio::commands
