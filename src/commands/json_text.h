#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "models/records.h"

namespace kinfolio::json_text {

// A direct JSON text writer for records, used where the app sends many of
// them at once (list replies and the backup document). Building a JSON value
// tree first and printing it costs several times more than reading the rows
// from SQLite; writing the text straight from the records keeps a list of
// 10,000 measurements, or a backup of 100,000 rows, close to the cost of the
// query. Single small results still go through nlohmann::json.
//
// The output matches nlohmann::json's printer: compact "dump()" form for
// replies, and the "dump(2)" form for the backup (two-space indentation,
// ": " after keys, "[]" for an empty array). Floats are written in their
// shortest round-trip form with ".0" added to whole numbers; non-finite
// floats and absent optionals are written as null.

enum class Layout {
    Compact,  // keys in field order, no whitespace
    Backup,   // keys in ascending byte order, pretty-printed
};

using Value = std::variant<std::string_view, bool, std::optional<double>, std::optional<int32_t>, int64_t>;

struct Field {
    std::string_view key;
    Value value;
};

// Appends `text` as a JSON string. Returns false (and appends nothing more)
// when `text` is not valid UTF-8.
bool append_string(std::string& out, std::string_view text);

// Appends one object. `fields` are in field order; `depth` is the nesting
// level of the object itself (only used by the Backup layout).
bool append_object(std::string& out, std::span<const Field> fields, Layout layout, int depth);

// Appends one record as an object.
bool append_record(std::string& out, const FamilyMember& member, Layout layout, int depth);
bool append_record(std::string& out, const VitalSign& vital, Layout layout, int depth);
bool append_record(std::string& out, const MedicalRecord& record, Layout layout, int depth);

// Appends a JSON array of records in the given layout. An empty list is "[]".
template <typename Record>
bool append_array(std::string& out, std::span<const Record> records, Layout layout, int depth) {
    if (records.empty()) {
        out += "[]";
        return true;
    }
    out += '[';
    const std::string indent = layout == Layout::Backup ? std::string(2 * (depth + 1), ' ') : std::string();
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (index > 0) {
            out += ',';
        }
        if (layout == Layout::Backup) {
            out += '\n';
            out += indent;
        }
        if (!append_record(out, records[index], layout, depth + 1)) {
            return false;
        }
    }
    if (layout == Layout::Backup) {
        out += '\n';
        out.append(2 * depth, ' ');
    }
    out += ']';
    return true;
}

}  // namespace kinfolio::json_text
