/*
 * Holds the hand-written JSON printer to the output of nlohmann, byte for byte. Floats and strings
 * are compared with dump() directly. For whole records, a reference tree is built from the same
 * field list the records declare, so a new field joins the comparison without a change here. The
 * printer appends to a string through an output object, whose mode decides whether the text is
 * escaped once more for use inside another JSON string.
 */
#include "models/json_text.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kinfolio {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The reference: the same record as a nlohmann value tree, keys in field order.
template <typename Record>
ordered_json reference(const Record& record);

// An optional vital needs its own branch because it becomes a nested object, which calls back into
// the record version declared above. Other optionals become their value or null, and everything
// else converts directly.
template <typename Value>
ordered_json reference_value(const Value& value) {
    if constexpr (std::is_same_v<Value, std::optional<VitalSign>>) {
        return value ? reference(*value) : ordered_json(nullptr);
    } else if constexpr (requires { value.has_value(); }) {
        return value ? ordered_json(*value) : ordered_json(nullptr);
    } else {
        return ordered_json(value);
    }
}

// The ordered object keeps keys in insertion order, so the visiting order of the fields becomes
// the expected key order.
template <typename Record>
ordered_json reference(const Record& record) {
    ordered_json object = ordered_json::object();
    for_each_field<Record>(
        [&](const auto& field) { object[std::string(field.name)] = reference_value(record.*field.member); });
    return object;
}

// Takes an optional so that absent and present numbers go through the same call.
std::string written(const std::optional<double>& value) {
    std::string text;
    json_text::Output out(text);
    json_text::write_value(out, value);
    return text;
}

std::string written_string(const std::string& value) {
    std::string text;
    json_text::Output out(text);
    json_text::write_string(out, value);
    return text;
}

// Every float, in every decade from 1e-7 to 1e21 and a little beyond (where
// nlohmann switches between plain and exponent notation), prints as dump() does.
TEST(JsonTextTest, FloatsMatchTheLibraryPrinterAcrossTheirRange) {
    const double mantissas[] = {1.0, 1.5, 2.0, 3.14159, 5.6, 9.999999, 1.2345678901234567, 7.0000001};
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.2 + 0.1,
                                  170.5,
                                  65.0,
                                  123456789.125,
                                  1e15,
                                  1e16,
                                  18446744073709551615.0,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::epsilon()};
    // Each product is tried with both signs and with its neighbour one step closer to zero. Such
    // neighbours usually need the full number of digits, and those of powers of ten lie just below
    // the point where the exponent changes.
    for (int exponent = -9; exponent <= 23; ++exponent) {
        for (const double mantissa : mantissas) {
            const double value = mantissa * std::pow(10.0, exponent);
            values.push_back(value);
            values.push_back(-value);
            values.push_back(std::nextafter(value, 0.0));
        }
    }
    for (const double value : values) {
        // The hexadecimal form identifies the exact double in a failure message, where rounded
        // decimals could look alike.
        EXPECT_EQ(written(value), json(value).dump()) << std::hexfloat << value;
    }
    // Not finite, or absent: null (what dump() prints for NaN and infinities).
    for (const std::optional<double> value : {std::optional<double>(), std::optional(std::nan("")),
                                              std::optional(std::numeric_limits<double>::infinity()),
                                              std::optional(-std::numeric_limits<double>::infinity())}) {
        EXPECT_EQ(written(value), "null");
    }
}

TEST(JsonTextTest, StringsMatchTheLibraryPrinter) {
    std::vector<std::string> texts = {
        "",
        "plain",
        "引号\"与\\反斜杠",
        "tab\tnew\nline\rcr\bback\fform",
        "\x7f delete stays",
        "emoji 😀 and é",
        "line\u2028separator\u2029paragraph",
        "</script>",
        "/slash",
        "\xef\xbb\xbf bom",
    };
    for (int byte = 0; byte < 0x20; ++byte) {  // every control character, alone and between text
        texts.push_back(std::string(1, static_cast<char>(byte)));
        texts.push_back("a" + std::string(1, static_cast<char>(byte)) + "好");
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(written_string(text), json(text).dump()) << json(text).dump();
        // Inside a string: the written text, escaped once more.
        std::string inside;
        json_text::Output out(inside, json_text::Output::Mode::InsideString);
        json_text::write_string(out, text);
        // The mode escapes the string's own quotes too but leaves out the enclosing pair, which is
        // added here. For the text plain, the writer gives \"plain\", and with the outer quotes
        // that equals dumping the already dumped text.
        EXPECT_EQ("\"" + inside + "\"", json(json(text).dump()).dump());
    }
}

// Whole records, in both layouts, against dump() and (for the backup) dump(2)
// of the key-sorted form, with integers at their limits.
TEST(JsonTextTest, RecordsMatchTheLibraryPrinterInBothLayouts) {
    // The compact layout keeps field order, whereas the backup layout must have sorted keys and an
    // indent of two. Parsing the expected text into a plain json object does the sorting, since
    // that type orders its keys.
    const auto check = [](const auto& record) {
        const ordered_json expected = reference(record);
        EXPECT_EQ(json_text::to_text(record), expected.dump());
        std::string backup;
        json_text::Output out(backup);
        json_text::write_record(out, record, json_text::Layout::Backup, 0);
        EXPECT_EQ(backup, json::parse(expected.dump()).dump(2));
    };
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t high = std::numeric_limits<int32_t>::max();
    // One record combines a quote in the id, floats that print with exponents, both 32-bit limits,
    // an absent value and a line break in the notes.
    const VitalSign vital{"v\"1", "m", "2024-01-01", 1e-7, 1e21, low, high, std::nullopt, 5.6, "注\n", "c"};
    check(vital);
    check(VitalSign{"v2", "m", "d", std::nullopt, std::nullopt, 0, -1, 120, 0.0001, "", ""});
    check(FamilyMember{"m", "张\t三", "female", "", "child", true, "t"});
    check(MedicalRecord{"r", "m", "allergy", "花粉 😀", "d", "h", "\\d", "c\u2028", "[]", "t1", "t2"});
    check(AppSettings{std::numeric_limits<int64_t>::min(), "m", false});
    check(AppSettings{std::numeric_limits<int64_t>::max(), "", true});
    check(HealthSummary{4, 3, 2, 1, 0, std::nullopt});
    // The nested vital must follow the outer layout, including its deeper indent in the backup
    // form.
    check(HealthSummary{4, 3, 2, 1, 0, vital});

    // Lists: "[]" when empty, then elements in order.
    const std::vector<VitalSign> none;
    EXPECT_EQ(json_text::to_text(none), "[]");
    const std::vector<FamilyMember> two = {{"a", "A", "male", "", "self", true, "t"},
                                           {"b", "B", "female", "", "child", false, "t"}};
    // The array is assembled from single-record references, so only the brackets, the comma and
    // the order are new here.
    EXPECT_EQ(json_text::to_text(two), ordered_json::array({reference(two[0]), reference(two[1])}).dump());
}

}  // namespace
}  // namespace kinfolio
