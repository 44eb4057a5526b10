#include "commands/json_text.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "models/records_json.h"

namespace kinfolio {
namespace {

// The direct writer must print exactly what nlohmann::json prints for the
// same record, in both layouts, for awkward texts and numbers.
TEST(JsonTextTest, MatchesTheLibraryPrinterForAwkwardValues) {
    const std::vector<std::string> texts = {
        "", "plain", "引号\"与\\反斜杠", "tab\tnew\nline\rcr\bback\fform", std::string("nul\0byte", 8),
        "\x01\x1f\x7f", "emoji 😀 and é", "</script>", "a long plain run of ascii text, then \"quotes\" and \\",
    };
    const std::vector<std::optional<double>> floats = {
        std::nullopt, 0.0, -0.0, 65.0, 170.5, 0.1, 5.6, 1e21, 1e-7, 123456789.125,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    };
    const std::vector<std::optional<int32_t>> integers = {std::nullopt, 0, -1, 120,
                                                          std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()};
    for (std::size_t i = 0; i < std::max({texts.size(), floats.size(), integers.size()}); ++i) {
        VitalSign vital{texts[i % texts.size()], "m", "2024-01-01", floats[i % floats.size()],
                        floats[(i + 3) % floats.size()], integers[i % integers.size()],
                        integers[(i + 1) % integers.size()], integers[(i + 2) % integers.size()],
                        floats[(i + 5) % floats.size()], texts[(i + 1) % texts.size()], "c"};
        std::string compact;
        ASSERT_TRUE(json_text::append_record(compact, vital, json_text::Layout::Compact, 0));
        EXPECT_EQ(compact, to_json(vital).dump()) << "case " << i;

        const nlohmann::json sorted = nlohmann::json::parse(to_json(vital).dump());
        std::string backup;
        ASSERT_TRUE(json_text::append_record(backup, vital, json_text::Layout::Backup, 0));
        EXPECT_EQ(backup, sorted.dump(2)) << "case " << i;
    }
}

TEST(JsonTextTest, RefusesTextThatIsNotUtf8) {
    std::string out;
    EXPECT_FALSE(json_text::append_string(out, "bad \xff byte"));
    EXPECT_TRUE(json_text::append_string(out, "好"));
}

}  // namespace
}  // namespace kinfolio
