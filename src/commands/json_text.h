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

// Where the writer's text goes: appended to `target` as it is, or escaped as
// the inside of a JSON string, so that a whole document can be written
// straight into the JSON string that carries it (no second copy).
class Output {
public:
    enum class Mode { Plain, InsideString };

    explicit Output(std::string& target, Mode mode = Mode::Plain) : target_(target), mode_(mode) {}

    void put(std::string_view text) {
        if (mode_ == Mode::Plain) {
            target_.append(text);
        } else {
            put_escaped(text);
        }
    }

    // Fast paths for the writer's own syntax, which never needs escaping
    // except for its quotes and line breaks.
    void put_syntax(std::string_view text) { target_.append(text); }
    void put_syntax(char c) { target_ += c; }
    void put_quote() { target_.append(mode_ == Mode::Plain ? "\"" : "\\\""); }
    // A line break followed by the indentation of nesting level `depth`.
    void put_line_break(int depth) {
        target_.append(mode_ == Mode::Plain ? "\n" : "\\n");
        target_.append(static_cast<std::size_t>(2 * depth), ' ');
    }

    // Writes the inside of a JSON string holding `text` (the quotes are the caller's).
    void put_string_body(std::string_view text);

private:
    void put_escaped(std::string_view text);

    std::string& target_;
    Mode mode_;
};

using Value = std::variant<std::string_view, bool, std::optional<double>, std::optional<int32_t>, int64_t>;

struct Field {
    std::string_view key;
    Value value;
};

// Writes `text` as a JSON string. Returns false (writing nothing) when `text`
// is not valid UTF-8.
bool write_string(Output& out, std::string_view text);

// Writes one object. `fields` are in field order; `depth` is the nesting
// level of the object itself (only used by the Backup layout).
bool write_object(Output& out, std::span<const Field> fields, Layout layout, int depth);

// Writes one record as an object.
bool write_record(Output& out, const FamilyMember& member, Layout layout, int depth);
bool write_record(Output& out, const VitalSign& vital, Layout layout, int depth);
bool write_record(Output& out, const MedicalRecord& record, Layout layout, int depth);

// Writes the elements of an array, each preceded by a comma when `first` is
// false on entry; `first` tells the next call whether anything was written.
// Lets an array be written from several lists in turn.
template <typename Record>
bool write_elements(Output& out, std::span<const Record> records, Layout layout, int depth, bool& first) {
    for (const Record& record : records) {
        if (!first) {
            out.put_syntax(',');
        }
        first = false;
        if (layout == Layout::Backup) {
            out.put_line_break(depth + 1);
        }
        if (!write_record(out, record, layout, depth + 1)) {
            return false;
        }
    }
    return true;
}

// Closes an array opened with out.put_syntax('['): "]" when nothing was written.
inline void close_array(Output& out, Layout layout, int depth, bool empty) {
    if (layout == Layout::Backup && !empty) {
        out.put_line_break(depth);
    }
    out.put_syntax(']');
}

// Writes a whole array of records. An empty list is "[]".
template <typename Record>
bool write_array(Output& out, std::span<const Record> records, Layout layout, int depth) {
    out.put_syntax('[');
    bool first = true;
    if (!write_elements(out, records, layout, depth, first)) {
        return false;
    }
    close_array(out, layout, depth, first);
    return true;
}

// Shorthands that append plain text to a string.
inline bool append_string(std::string& target, std::string_view text) {
    Output out(target);
    return write_string(out, text);
}
template <typename Record>
bool append_record(std::string& target, const Record& record, Layout layout, int depth) {
    Output out(target);
    return write_record(out, record, layout, depth);
}

}  // namespace kinfolio::json_text
