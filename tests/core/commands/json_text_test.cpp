/*
 * Holds the hand-written JSON writer to the output of nlohmann::json. A template helper prints one
 * record in the compact and the backup layout and compares each with the library's text; the main
 * test feeds it all three record types with rotating awkward values. A last test covers text the
 * writer must refuse.
 */
#include "commands/json_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "models/records_json.h"

namespace kinfolio {
namespace {

// Writes `record` in both layouts and compares each with what nlohmann::json
// prints for the same record: dump() of the field-order form, dump(2) of the
// key-sorted form.
template <typename Record>
void expect_library_output(const Record& record, std::size_t case_number) {
    std::string compact;
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the next
    // record.
    ASSERT_TRUE(json_text::append_record(compact, record, json_text::Layout::Compact, 0));
    EXPECT_EQ(compact, to_json(record).dump()) << "case " << case_number;

    // Parsing the text back into a plain nlohmann::json sorts the keys, since its objects are
    // ordered maps; that gives the key order of the backup layout.
    const nlohmann::json sorted = nlohmann::json::parse(to_json(record).dump());
    std::string backup;
    ASSERT_TRUE(json_text::append_record(backup, record, json_text::Layout::Backup, 0));
    EXPECT_EQ(backup, sorted.dump(2)) << "case " << case_number;
}

// The direct writer must print exactly what nlohmann::json prints for the
// same record, in both layouts, for awkward texts and numbers.
TEST(JsonTextTest, MatchesTheLibraryPrinterForAwkwardValues) {
    const std::vector<std::string> texts = {
        "", "plain", "引号\"与\\反斜杠", "tab\tnew\nline\rcr\bback\fform", std::string("nul\0byte", 8),
        "\x01\x1f\x7f", "emoji 😀 and é", "</script>", "a long plain run of ascii text, then \"quotes\" and \\",
    };
    // JSON has no NaN or infinity: the library prints both as null, the same as a missing value,
    // and the writer has to agree.
    const std::vector<std::optional<double>> floats = {
        std::nullopt, 0.0, -0.0, 65.0, 170.5, 0.1, 5.6, 1e21, 1e-7, 123456789.125,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    };
    const std::vector<std::optional<int32_t>> integers = {std::nullopt, 0, -1, 120,
                                                          std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()};
    // The longest list, the 14 floats, sets the number of rounds and the shorter lists wrap round.
    // At i = 13 the first text is texts[13 % 9], that is texts[4], the one with the NUL byte.
    for (std::size_t i = 0; i < std::max({texts.size(), floats.size(), integers.size()}); ++i) {
        const auto text = [&](std::size_t offset) { return texts[(i + offset) % texts.size()]; };
        expect_library_output(
            VitalSign{text(0), "m", "2024-01-01", floats[i % floats.size()], floats[(i + 3) % floats.size()],
                      integers[i % integers.size()], integers[(i + 1) % integers.size()],
                      integers[(i + 2) % integers.size()], floats[(i + 5) % floats.size()], text(1), "c"},
            i);
        expect_library_output(
            FamilyMember{text(0), text(1), "female", text(2), "child", i % 2 == 0, text(3)}, i);
        expect_library_output(MedicalRecord{text(0), "m", text(1), text(2), "2024-01-01", text(3), text(4),
                                            text(5), text(6), text(7), text(8)},
                              i);
    }
}

TEST(JsonTextTest, RefusesTextThatIsNotUtf8) {
    std::string out;
    EXPECT_FALSE(json_text::append_string(out, "bad \xff byte"));
    // The same string is used again to show that a refusal does not stop later appends from
    // succeeding.
    EXPECT_TRUE(json_text::append_string(out, "好"));
}

}  // namespace
}  // namespace kinfolio
