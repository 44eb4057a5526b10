#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "models/record_fields.h"
#include "models/records.h"

namespace kinfolio::json_text {

// The one JSON writer of the core's replies: records, lists of records and
// the backup document are written as text straight from the record
// descriptions (models/record_fields.h), without building a value tree.
//
// Its output is, byte for byte, what nlohmann::json's dump() prints for the
// same values (dump(2) with keys in ascending byte order for the backup): the
// numbers are formatted by nlohmann's own float printer, strings escaped by
// the same rules (\b \f \n \r \t \" \\, other bytes below 0x20 as \u00XX,
// everything else as it is). json_text_test.cpp proves it over a table of
// values. Absent optionals and floats that are not finite are null.
//
// Every text handed to the writer must be valid UTF-8: stored texts are
// checked when a row is read (sqlite::Statement::read_text), texts from the
// page when its JSON is parsed.

enum class Layout {
    Compact,  // keys in field order, no whitespace (dump())
    Backup,   // keys in ascending byte order, two-space indentation (dump(2))
};

// Where the text goes: appended as it is, or escaped as the inside of a JSON
// string, so that a whole document can be written straight into the JSON
// string that carries it (no second copy).
class Output {
public:
    enum class Mode { Plain, InsideString };

    explicit Output(std::string& target, Mode mode = Mode::Plain) : target_(target), mode_(mode) {}

    // The writer's own syntax, which needs escaping inside a string only for
    // its quotes and line breaks (put_quote, put_line_break).
    void put_syntax(std::string_view text) { target_.append(text); }
    void put_syntax(char c) { target_ += c; }
    void put_quote() { target_.append(mode_ == Mode::Plain ? "\"" : "\\\""); }
    // A line break followed by the indentation of nesting level `depth`.
    void put_line_break(int depth) {
        target_.append(mode_ == Mode::Plain ? "\n" : "\\n");
        target_.append(static_cast<std::size_t>(2 * depth), ' ');
    }

    // Room for `size` bytes of text that needs no escaping in either mode
    // (Base64), which the caller fills in place.
    char* put_unescaped_room(std::size_t size) {
        const std::size_t at = target_.size();
        target_.resize(at + size);
        return target_.data() + at;
    }

    // Writes the inside of a JSON string holding `text` (the quotes are the caller's).
    void put_string_body(std::string_view text);

private:
    std::string& target_;
    Mode mode_;
};

// Writes `text` (valid UTF-8) as a JSON string.
void write_string(Output& out, std::string_view text);

// Values of the kinds record fields hold.
void write_value(Output& out, const std::string& text);
void write_value(Output& out, bool flag);
void write_value(Output& out, int64_t number);
void write_value(Output& out, const std::optional<int32_t>& number);
void write_value(Output& out, const std::optional<double>& number);

template <typename Record>
void write_record(Output& out, const Record& record, Layout layout, int depth);

// A nested record (the summary's latest measurement), or null.
template <typename Record>
void write_value(Output& out, const std::optional<Record>& record, Layout layout, int depth) {
    if (record) {
        write_record(out, *record, layout, depth);
    } else {
        out.put_syntax("null");
    }
}

namespace detail {

template <typename Value>
struct IsOptionalRecord : std::false_type {};
template <typename Record>
requires(!std::is_arithmetic_v<Record>) struct IsOptionalRecord<std::optional<Record>> : std::true_type {
};

template <typename Value>
struct IsList : std::false_type {};
template <typename Element>
struct IsList<std::vector<Element>> : std::true_type {};

// A type with a description (a record, or a reply made of fields).
template <typename Value>
concept Described = requires {
    Description<Value>::fields;
};

// A list field: texts, or records (a reply's nested list).
template <typename Element>
void write_list(Output& out, const std::vector<Element>& elements, Layout layout, int depth) {
    out.put_syntax('[');
    bool first = true;
    for (const Element& element : elements) {
        if (!first) {
            out.put_syntax(',');
        }
        first = false;
        if (layout == Layout::Backup) {
            out.put_line_break(depth + 1);
        }
        if constexpr (Described<Element>) {
            write_record(out, element, layout, depth + 1);
        } else {
            write_value(out, element);
        }
    }
    if (layout == Layout::Backup && !first) {
        out.put_line_break(depth);
    }
    out.put_syntax(']');
}

// Writes `"key": value` of one field, preceded by a comma unless it is the first.
template <typename Record, typename FieldType>
void write_member(Output& out, const FieldType& field, const Record& record, Layout layout, int depth,
                  bool& first) {
    const bool pretty = layout == Layout::Backup;
    if (!first) {
        out.put_syntax(',');
    }
    first = false;
    if (pretty) {
        out.put_line_break(depth + 1);
    }
    write_string(out, field.name);
    out.put_syntax(pretty ? ": " : ":");
    const auto& value = record.*field.member;
    using Value = std::remove_cvref_t<decltype(value)>;
    if constexpr (IsOptionalRecord<Value>::value) {
        write_value(out, value, layout, depth + 1);
    } else if constexpr (IsList<Value>::value) {
        write_list(out, value, layout, depth + 1);
    } else if constexpr (Described<Value>) {
        write_record(out, value, layout, depth + 1);
    } else {
        write_value(out, value);
    }
}

// The field positions of `Record` in ascending byte order of their names.
template <typename Record>
constexpr auto sorted_field_order() {
    std::array<std::string_view, field_count<Record>> names{};
    std::size_t index = 0;
    for_each_field<Record>([&](const auto& field) { names[index++] = field.name; });
    std::array<std::size_t, field_count<Record>> order{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return order;
}

template <typename Record, std::size_t... Index>
void write_fields(Output& out, const Record& record, Layout layout, int depth,
                  std::index_sequence<Index...>) {
    constexpr auto& fields = Description<Record>::fields;
    bool first = true;
    if (layout == Layout::Compact) {
        (write_member(out, std::get<Index>(fields), record, layout, depth, first), ...);
    } else {
        static constexpr auto order = sorted_field_order<Record>();
        (write_member(out, std::get<order[Index]>(fields), record, layout, depth, first), ...);
    }
    if (layout == Layout::Backup && !first) {
        out.put_line_break(depth);
    }
}

}  // namespace detail

// Writes one record as an object; `depth` is its nesting level (Backup only).
template <typename Record>
void write_record(Output& out, const Record& record, Layout layout, int depth) {
    out.put_syntax('{');
    detail::write_fields(out, record, layout, depth, std::make_index_sequence<field_count<Record>>());
    out.put_syntax('}');
}

// Writes the elements of an array, each preceded by a comma when `first` is
// false on entry; `first` tells the next call whether anything was written.
// Lets one array be written from several lists in turn.
template <typename Record>
void write_elements(Output& out, std::span<const Record> records, Layout layout, int depth, bool& first) {
    for (const Record& record : records) {
        if (!first) {
            out.put_syntax(',');
        }
        first = false;
        if (layout == Layout::Backup) {
            out.put_line_break(depth + 1);
        }
        write_record(out, record, layout, depth + 1);
    }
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
void write_array(Output& out, std::span<const Record> records, Layout layout, int depth) {
    out.put_syntax('[');
    bool first = true;
    write_elements(out, records, layout, depth, first);
    close_array(out, layout, depth, first);
}

// About how many bytes the records take written in `layout`: their texts'
// lengths plus each field's key and punctuation (a little more for the
// indentation of the backup, and for numbers). Sizes an output buffer from
// what was read, so that a long list is not copied each time it grows.
template <typename Record>
std::size_t estimated_size(std::span<const Record> records, Layout layout) {
    std::size_t per_record = 2;
    for_each_field<Record>([&](const auto& field) {
        per_record += field.name.size() + (layout == Layout::Backup ? 16 : 8);
        if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(Record{}.*field.member)>, std::string>) {
            per_record += 24;  // a number, a flag or null
        }
    });
    std::size_t total = records.size() * per_record;
    for (const Record& record : records) {
        for_each_field<Record>([&](const auto& field) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*field.member)>, std::string>) {
                total += (record.*field.member).size();
            }
        });
    }
    return total;
}

// The compact text of one record, or of a list of records (a reply's value).
template <typename Record>
std::string to_text(const Record& record) {
    std::string text;
    Output out(text);
    write_record(out, record, Layout::Compact, 0);
    return text;
}

template <typename Record>
std::string to_text(const std::vector<Record>& records) {
    std::string text;
    text.reserve(estimated_size(std::span<const Record>(records), Layout::Compact));
    Output out(text);
    write_array(out, std::span<const Record>(records), Layout::Compact, 0);
    return text;
}

}  // namespace kinfolio::json_text
