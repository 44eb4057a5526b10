/*
 * Writes strings, numbers and whole records as JSON text into an Output. Each write_record lists
 * its fields as key and value views; write_fields keeps that order for the Compact layout and
 * sorts by key otherwise; write_object then writes the pairs through write_string and write_value.
 * A text that is not valid UTF-8 makes the writers return false up the chain, and what was written
 * before it stays in the Output, so the caller must drop the text. Output can also escape
 * everything once more, for a document that is itself the inside of a JSON string.
 */
#include "commands/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace kinfolio::json_text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void write_double(Output& out, double value) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) {
        out.put_syntax("null");
        return;
    }
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 32 bytes always hold the shortest form of a double
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out.put_syntax(text);
    // Keeps a double recognisable as one: 72 gives "72" and becomes "72.0", while 36.5 and 1e+22
    // already carry a point or an exponent.
    if (text.find_first_of(".e") == std::string_view::npos) {
        out.put_syntax(".0");
    }
}

template <typename Integer>
void write_integer(Output& out, Integer value) {
    // Enough for any 64-bit integer, whose longest form has 20 characters with its sign.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.put_syntax(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

bool write_value(Output& out, const Value& value) {
    return std::visit(
        [&out](const auto& item) -> bool {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, std::string_view>) {
                return write_string(out, item);
            } else if constexpr (std::is_same_v<Item, bool>) {
                // bool needs a branch of its own ahead of the last one, because std::to_chars does
                // not accept it.
                out.put_syntax(item ? "true" : "false");
            } else if constexpr (std::is_same_v<Item, std::optional<double>>) {
                item ? write_double(out, *item) : out.put_syntax("null");
            } else if constexpr (std::is_same_v<Item, std::optional<int32_t>>) {
                item ? write_integer(out, *item) : out.put_syntax("null");
            } else {
                write_integer(out, item);
            }
            return true;
        },
        value);
}

// Field positions in ascending byte order of their keys, computed once per
// record type from the field-order keys.
template <std::size_t N>
std::array<std::size_t, N> sorted_order(const std::array<Field, N>& fields) {
    // Returns positions, not fields, so the result can be reused for later records. The
    // FamilyMember keys give 3, 6, 2, 0, 5, 1, 4: birth_date, created_at, gender, id, is_default,
    // name, relationship.
    std::array<std::size_t, N> order;
    for (std::size_t i = 0; i < N; ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return fields[a].key < fields[b].key; });
    return order;
}

// `Record` only keys the cached order, so each record type sorts its own keys once.
template <typename Record, std::size_t N>
bool write_fields(Output& out, const std::array<Field, N>& fields, Layout layout, int depth) {
    if (layout == Layout::Compact) {
        return write_object(out, fields, layout, depth);
    }
    // Sorted on the first call and then reused, so a record type must pass the same keys in the
    // same order each time. VitalSign and MedicalRecord both have 11 fields; without the Record
    // parameter they would share one order.
    static const std::array<std::size_t, N> order = sorted_order(fields);
    std::array<Field, N> sorted = fields;
    for (std::size_t i = 0; i < N; ++i) {
        sorted[i] = fields[order[i]];
    }
    return write_object(out, sorted, layout, depth);
}

bool needs_escaping(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// The end of the longest run from `cursor` that needs no escaping.
// Looks at eight bytes at a time: texts are mostly long plain runs.
const char* skip_plain(const char* cursor, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // Nonzero exactly when some byte of `v` is zero; XOR with a repeated character turns each
    // match into such a zero byte.
    const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (end - cursor >= 8) {
        std::uint64_t word;
        // memcpy reads the word from any address, aligned or not.
        std::memcpy(&word, cursor, sizeof word);
        // Flags bytes under 0x20: 0x0A minus 0x20 wraps to 0xEA, whose high bit is set, while 0x41
        // gives 0x21. Masking with ~word drops bytes of 0x80 and above, so UTF-8 sequences pass as
        // plain. A borrow can flag a neighbouring byte too, but only beside a true match, so the
        // yes-or-no answer holds.
        const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
        if (below_space | has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '\\'))) {
            break;
        }
        cursor += 8;
    }
    // Finds the exact byte within the word that stopped the loop above, or checks the last few
    // bytes when fewer than eight remain.
    while (cursor != end && !needs_escaping(static_cast<unsigned char>(*cursor))) {
        ++cursor;
    }
    return cursor;
}

// Appends `text` to `target` escaped as the inside of a JSON string.
void escape_into(std::string& target, std::string_view text) {
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        const char* cursor = skip_plain(run, end);
        target.append(run, cursor);
        if (cursor == end) {
            return;
        }
        const auto byte = static_cast<unsigned char>(*cursor);
        switch (byte) {
        case '"': target += "\\\""; break;
        case '\\': target += "\\\\"; break;
        case '\b': target += "\\b"; break;
        case '\f': target += "\\f"; break;
        case '\n': target += "\\n"; break;
        case '\r': target += "\\r"; break;
        case '\t': target += "\\t"; break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            target.append(escape, sizeof escape);
            break;
        }
        }
        run = cursor + 1;
    }
}

bool needs_escape(std::string_view text) {
    return skip_plain(text.data(), text.data() + text.size()) != text.data() + text.size();
}

}  // namespace

void Output::put_escaped(std::string_view text) { escape_into(target_, text); }

void Output::put_string_body(std::string_view text) {
    // A text with nothing to escape comes out the same after one pass or two, so the temporary
    // string is skipped.
    if (mode_ == Mode::Plain || !needs_escape(text)) {
        escape_into(target_, text);
        return;
    }
    // Inside a string the escaped text is escaped once more.
    std::string once;
    // A single quote mark grows to two characters here and to four in the next pass.
    escape_into(once, text);
    escape_into(target_, once);
}

bool write_string(Output& out, std::string_view text) {
    // Checked before the opening quote, so a refused text adds nothing itself.
    if (!text::is_valid_utf8(text)) {
        return false;
    }
    out.put_quote();
    out.put_string_body(text);
    out.put_quote();
    return true;
}

bool write_object(Output& out, std::span<const Field> fields, Layout layout, int depth) {
    const bool pretty = layout == Layout::Backup;
    out.put_syntax('{');
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (index > 0) {
            out.put_syntax(',');
        }
        if (pretty) {
            out.put_line_break(depth + 1);
        }
        if (!write_string(out, fields[index].key)) {
            return false;
        }
        out.put_syntax(pretty ? ": " : ":");
        if (!write_value(out, fields[index].value)) {
            return false;
        }
    }
    // The closing brace goes back to the object's own depth; an object without fields stays {} in
    // either layout.
    if (pretty && !fields.empty()) {
        out.put_line_break(depth);
    }
    out.put_syntax('}');
    return true;
}

bool write_record(Output& out, const FamilyMember& m, Layout layout, int depth) {
    // The fields hold views into the record, so no text is copied and the array must not outlive
    // it. Their order here is the order of the Compact layout.
    const std::array<Field, 7> fields{{
        {"id", m.id},
        {"name", m.name},
        {"gender", m.gender},
        {"birth_date", m.birth_date},
        {"relationship", m.relationship},
        {"is_default", m.is_default},
        {"created_at", m.created_at},
    }};
    return write_fields<FamilyMember>(out, fields, layout, depth);
}

bool write_record(Output& out, const VitalSign& v, Layout layout, int depth) {
    // An empty optional reading is written as null and its key is kept, so each vital sign carries
    // the same 11 keys.
    const std::array<Field, 11> fields{{
        {"id", v.id},
        {"member_id", v.member_id},
        {"date", v.date},
        {"height", v.height},
        {"weight", v.weight},
        {"systolic", v.systolic},
        {"diastolic", v.diastolic},
        {"heart_rate", v.heart_rate},
        {"blood_sugar", v.blood_sugar},
        {"notes", v.notes},
        {"created_at", v.created_at},
    }};
    return write_fields<VitalSign>(out, fields, layout, depth);
}

bool write_record(Output& out, const MedicalRecord& r, Layout layout, int depth) {
    const std::array<Field, 11> fields{{
        {"id", r.id},
        {"member_id", r.member_id},
        {"record_type", r.record_type},
        {"title", r.title},
        {"date", r.date},
        {"hospital", r.hospital},
        {"doctor", r.doctor},
        {"content", r.content},
        {"attachments", r.attachments},
        {"created_at", r.created_at},
        {"updated_at", r.updated_at},
    }};
    return write_fields<MedicalRecord>(out, fields, layout, depth);
}

}  // namespace kinfolio::json_text
