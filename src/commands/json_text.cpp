#include "commands/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "db/utf8.h"

namespace kinfolio::json_text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 32 bytes always hold the shortest form of a double
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(buffer, end);
}

bool append_value(std::string& out, const Value& value) {
    return std::visit(
        [&out](const auto& item) -> bool {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, std::string_view>) {
                return append_string(out, item);
            } else if constexpr (std::is_same_v<Item, bool>) {
                out += item ? "true" : "false";
            } else if constexpr (std::is_same_v<Item, std::optional<double>>) {
                item ? append_double(out, *item) : void(out += "null");
            } else if constexpr (std::is_same_v<Item, std::optional<int32_t>>) {
                item ? append_integer(out, *item) : void(out += "null");
            } else {
                append_integer(out, item);
            }
            return true;
        },
        value);
}

// Field positions in ascending byte order of their keys, computed once per
// record type from the field-order keys.
template <std::size_t N>
std::array<std::size_t, N> sorted_order(const std::array<Field, N>& fields) {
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
bool append_fields(std::string& out, const std::array<Field, N>& fields, Layout layout, int depth) {
    if (layout == Layout::Compact) {
        return append_object(out, fields, layout, depth);
    }
    static const std::array<std::size_t, N> order = sorted_order(fields);
    std::array<Field, N> sorted = fields;
    for (std::size_t i = 0; i < N; ++i) {
        sorted[i] = fields[order[i]];
    }
    return append_object(out, sorted, layout, depth);
}

}  // namespace

bool append_string(std::string& out, std::string_view text) {
    if (!is_valid_utf8(text)) {
        return false;
    }
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    // Copy runs of bytes that need no escaping in one go; most texts are a
    // single run.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* cursor = run; cursor != end; ++cursor) {
        const auto byte = static_cast<unsigned char>(*cursor);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(run, cursor);
        run = cursor + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            out.append(escape, sizeof escape);
            break;
        }
        }
    }
    out.append(run, end);
    out += '"';
    return true;
}

bool append_object(std::string& out, std::span<const Field> fields, Layout layout, int depth) {
    const bool pretty = layout == Layout::Backup;
    out += '{';
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (index > 0) {
            out += ',';
        }
        if (pretty) {
            out += '\n';
            out.append(2 * (depth + 1), ' ');
        }
        if (!append_string(out, fields[index].key)) {
            return false;
        }
        out += pretty ? ": " : ":";
        if (!append_value(out, fields[index].value)) {
            return false;
        }
    }
    if (pretty && !fields.empty()) {
        out += '\n';
        out.append(2 * depth, ' ');
    }
    out += '}';
    return true;
}

bool append_record(std::string& out, const FamilyMember& m, Layout layout, int depth) {
    const std::array<Field, 7> fields{{
        {"id", m.id},
        {"name", m.name},
        {"gender", m.gender},
        {"birth_date", m.birth_date},
        {"relationship", m.relationship},
        {"is_default", m.is_default},
        {"created_at", m.created_at},
    }};
    return append_fields<FamilyMember>(out, fields, layout, depth);
}

bool append_record(std::string& out, const VitalSign& v, Layout layout, int depth) {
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
    return append_fields<VitalSign>(out, fields, layout, depth);
}

bool append_record(std::string& out, const MedicalRecord& r, Layout layout, int depth) {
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
    return append_fields<MedicalRecord>(out, fields, layout, depth);
}

}  // namespace kinfolio::json_text
