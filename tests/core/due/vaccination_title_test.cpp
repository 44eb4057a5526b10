/*
 * Checks that a free-typed vaccination title yields a vaccine name and, where the title states
 * one, a dose number. The table test covers spellings that must be read, the next one titles that
 * must give no result at all, and the last checks the folding helper by itself on width, case and
 * spaces.
 */
#include "due/vaccination_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kinfolio::due {
namespace {

// Titles as families type them, and what they say.
TEST(VaccinationTitleTest, ReadsTheVaccineAndTheDoseAsFamiliesWriteThem) {
    const struct {
        const char* title;
        const char* vaccine;
        std::optional<int> dose;
    } cases[] = {
        {"乙肝疫苗 第2针", "乙肝", 2},
        {"乙肝疫苗第１针", "乙肝", 1},  // full-width digit
        {"百白破第三剂", "百白破", 3},
        {"百白破 第 五 剂（6岁）", "百白破", 5},
        {"麻腮风（第２剂）", "麻腮风", 2},
        {"ＭＭＲ　2针", "麻腮风", 2},  // full-width letters, ideographic space
        {"mmr 第1剂", "麻腮风", 1},
        {"卡介苗", "卡介苗", std::nullopt},
        {"A群C群流脑多糖疫苗 第1剂", "A群C群流脑", 1},
        {"A群流脑多糖疫苗 第2剂", "A群流脑", 2},
        {"AC流脑 第二针", "A群C群流脑", 2},
        {"脊灰灭活疫苗(IPV) 第1剂", "脊灰灭活", 1},
        {"bOPV 第2剂", "脊灰减毒", 2},
        {"脊灰糖丸", "脊灰减毒", std::nullopt},
        {"乙脑减毒活疫苗 第2次", "乙脑减毒", 2},
        {"甲肝减毒活疫苗", "甲肝减毒", std::nullopt},
        {"乙肝疫苗 18月龄", "乙肝", std::nullopt},  // an age is not a dose
        {"百白破 加强", "百白破", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = read_vaccination_title(c.title);
        // Ends the test at the first unread title, since the two checks below dereference the
        // result.
        ASSERT_TRUE(read.has_value()) << c.title;
        EXPECT_EQ(read->vaccine, c.vaccine) << c.title;
        EXPECT_EQ(read->dose, c.dose) << c.title;
    }
}

// A bare 脊灰疫苗 or 流脑疫苗 fits two of the names read above (脊灰灭活 and 脊灰减毒, A群流脑 and A群C群流脑), so no
// vaccine may be picked, even with a dose given.
TEST(VaccinationTitleTest, NamesNoScheduledVaccineForOthersOrAmbiguousOnes) {
    for (const char* title : {"流感疫苗", "乙脑灭活疫苗 第1剂", "甲肝灭活疫苗 第2剂", "脊灰疫苗 第1剂",
                              "流脑疫苗 第1剂", "年度体检", "", "水痘疫苗 第1剂"}) {
        EXPECT_FALSE(read_vaccination_title(title).has_value()) << title;
    }
}

TEST(VaccinationTitleTest, FoldsWidthCaseAndSpaces) {
    EXPECT_EQ(folded_title("年度 体检"), folded_title("年度体检"));
    EXPECT_EQ(folded_title("ＭＭＲ　２"), "MMR2");
    EXPECT_EQ(folded_title("Flu shot"), "FLUSHOT");
    EXPECT_EQ(folded_title("牙科检查（半年）"), "牙科检查(半年)");
}

}  // namespace
}  // namespace kinfolio::due
