/*
 * Exercises lab tests that a family adds to the shipped catalogue, in three stages:
 * added_test_refusal() decides whether a candidate may be stored, with_added_tests() merges stored
 * ones with the catalogue, and parse_lab_text() reads pasted reports against the merged result.
 * homocysteine() supplies the valid test that the cases vary, and shipped() loads the real
 * catalogue, so the expected refusal texts and the tc key depend on its contents.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labs/added_tests.h"
#include "labs/lab_catalogue.h"
#include "labs/lab_text_parser.h"

namespace kinfolio::testing {
namespace {

// A failed load is recorded as a test failure and an empty catalogue returned, because gtest's
// ASSERT macros cannot be used in a function that returns a value. The streamed error() is
// evaluated only when the check fails.
labs::LabCatalogue shipped() {
    auto read = labs::lab_catalogue();
    EXPECT_TRUE(read.has_value()) << read.error().display();
    return read.value_or(labs::LabCatalogue{});
}

// Returns a fresh, valid test by value, so a change made for one case cannot reach the next. Its
// extra unit means that 1.0 mg/L equals 7.397 μmol/L, the canonical unit.
AddedLabTest homocysteine() {
    return {.id = "t1",
            .name = "同型半胱氨酸",
            .abbreviation = "HCY",
            .group_name = "其他",
            .unit = "μmol/L",
            .units = {{"mg/L", 1.0, 7.397}},
            .range_text = "5-15",
            .created_at = "2024-01-01T00:00:00.000Z",
            .updated_at = "2024-01-01T00:00:00.000Z"};
}

// What a refusal must say (a part of its text), or "" for a test that is stored.
struct RefusalCase {
    const char* what;
    // A plain function pointer suffices because the lambdas in the table capture nothing; they
    // edit the candidate in place.
    void (*change)(AddedLabTest&);
    const char* says;
};

TEST(AddedLabTestsTest, AnAddedTestNeverShadowsTheCatalogueOrAnotherAddedTest) {
    const labs::LabCatalogue catalogue = shipped();
    // Already stored: 维生素D (abbreviation 25-OH-D) under its own id.
    AddedLabTest vitamin_d = homocysteine();
    vitamin_d.id = "t2";
    vitamin_d.name = "维生素D";
    vitamin_d.abbreviation = "25-OH-D";
    // The candidate starts with id t1 like the first stored row, so the check must not count the
    // row with the candidate's own id; otherwise even the unchanged candidate would clash with
    // itself.
    const std::vector<AddedLabTest> stored = {homocysteine(), vitamin_d};
    const RefusalCase cases[] = {
        {"its own stored row is not a clash", [](AddedLabTest&) {}, ""},
        {"a catalogue group", [](AddedLabTest& t) { t.group_name = "肝功能"; }, ""},
        {"no abbreviation, unit or range",
         [](AddedLabTest& t) {
             t.abbreviation.clear();
             t.unit.clear();
             // The other units have to go along with the canonical one: left in place, they would
             // be refused, as the case "other units without a unit" shows.
             t.units.clear();
             t.range_text.clear();
         },
         ""},
        {"a qualitative default range", [](AddedLabTest& t) { t.range_text = "阴性"; }, ""},
        {"a one-sided range", [](AddedLabTest& t) { t.range_text = "<10"; }, ""},
        {"a shipped name", [](AddedLabTest& t) { t.name = "白细胞计数"; },
         "已是目录中的检验项目“白细胞计数”"},
        {"a shipped other name", [](AddedLabTest& t) { t.name = "白细胞"; },
         "已是目录中的检验项目“白细胞计数”"},
        {"a shipped abbreviation as the name", [](AddedLabTest& t) { t.name = "ldl-c"; },
         "已是目录中的检验项目"},
        {"a shipped key as the name", [](AddedLabTest& t) { t.name = "u_wbc"; }, "“尿白细胞”"},
        {"a shipped abbreviation in another case", [](AddedLabTest& t) { t.abbreviation = "alt"; },
         "缩写“alt”已是目录中检验项目“丙氨酸氨基转移酶”"},
        {"a shipped abbreviation in full-width letters", [](AddedLabTest& t) { t.abbreviation = "ＡＬＴ"; },
         "已是目录中检验项目“丙氨酸氨基转移酶”"},
        {"another added test's abbreviation in full-width letters as the name",
         [](AddedLabTest& t) { t.name = "２５－ＯＨ－Ｄ"; }, "已添加的检验项目“维生素D”"},
        {"another added test's name",
         [](AddedLabTest& t) {
             // Under a new id the stored t1 counts as another test, so its name now clashes.
             t.id = "t3";
             // HCY would clash with t1 too; changing it leaves the name as the only reason for the
             // refusal.
             t.abbreviation = "X1";
         },
         "已添加的检验项目“同型半胱氨酸”"},
        {"another added test's abbreviation as the name", [](AddedLabTest& t) { t.name = "25-oh-d"; },
         "已添加的检验项目“维生素D”"},
        {"another added test's name as the abbreviation", [](AddedLabTest& t) { t.abbreviation = "维生素D"; },
         "已添加的检验项目“维生素D”"},
        {"a group that is not the catalogue's", [](AddedLabTest& t) { t.group_name = "杂项"; }, "分组须为"},
        {"an empty group", [](AddedLabTest& t) { t.group_name.clear(); }, "分组须为"},
        {"other units without a unit", [](AddedLabTest& t) { t.unit.clear(); }, "须先填写标准单位"},
        {"a unit without its name", [](AddedLabTest& t) { t.units[0].unit.clear(); }, "须填写单位名称"},
        {"a factor of zero", [](AddedLabTest& t) { t.units[0].canonical_amount = 0.0; }, "换算须为两个正数"},
        {"a factor left out", [](AddedLabTest& t) { t.units[0].amount.reset(); }, "换算须为两个正数"},
        {"the canonical unit again", [](AddedLabTest& t) { t.units[0].unit = "μmol/L"; }, "重复"},
        {"a unit twice", [](AddedLabTest& t) { t.units.push_back(t.units[0]); }, "重复"},
        {"a range that is no range", [](AddedLabTest& t) { t.range_text = "正常"; }, "默认参考范围须写成"},
    };
    for (const RefusalCase& test_case : cases) {
        AddedLabTest candidate = homocysteine();
        test_case.change(candidate);
        const std::optional<std::string> refusal = labs::added_test_refusal(catalogue, stored, candidate);
        if (std::string(test_case.says).empty()) {
            EXPECT_EQ(refusal, std::nullopt) << test_case.what;
        } else {
            ASSERT_TRUE(refusal.has_value()) << test_case.what;
            EXPECT_NE(refusal->find(test_case.says), std::string::npos) << test_case.what << ": " << *refusal;
        }
    }
}

// The catalogue with the family's tests: after the shipped ones, keyed by
// name, marked, with their range's ends and units; one that clashes with a
// shipped test (stored before the catalogue had it) is kept for editing only.
TEST(AddedLabTestsTest, TheCatalogueListsAddedTestsAfterItsOwnWithoutShadowingThem) {
    const labs::LabCatalogue catalogue = shipped();
    AddedLabTest clashing = homocysteine();
    clashing.id = "old";
    // A name that pasted reports use for the shipped alt test, so this entry must stay out of
    // merged.tests.
    clashing.name = "谷丙转氨酶";
    AddedLabTest one_sided = homocysteine();
    one_sided.id = "t2";
    one_sided.name = "维生素D";
    // Cleared so that it does not share HCY with the first test.
    one_sided.abbreviation = "";
    one_sided.range_text = "＞30";
    const labs::LabCatalogue merged =
        labs::with_added_tests(catalogue, {homocysteine(), clashing, one_sided});

    // Three tests go in but the list grows by two, the clashing one being left out. The size must
    // hold before the checks below index past the shipped tests.
    ASSERT_EQ(merged.tests.size(), catalogue.tests.size() + 2);
    EXPECT_TRUE(std::equal(catalogue.tests.begin(), catalogue.tests.end(), merged.tests.begin()));
    EXPECT_EQ(merged.added_tests, (std::vector<AddedLabTest>{homocysteine(), clashing, one_sided}));
    const labs::LabTest& added = merged.tests[catalogue.tests.size()];
    EXPECT_TRUE(added.added);
    EXPECT_EQ(added.key, "同型半胱氨酸");
    EXPECT_EQ(added.name, "同型半胱氨酸");
    EXPECT_EQ(added.abbreviation, "HCY");
    EXPECT_EQ(added.group, "其他");
    EXPECT_EQ(added.unit, "μmol/L");
    EXPECT_EQ(added.range_low, 5.0);
    EXPECT_EQ(added.range_high, 15.0);
    ASSERT_EQ(added.units.size(), 1u);
    EXPECT_EQ(added.units[0].unit, "mg/L");
    EXPECT_EQ(added.units[0].amount, 1.0);
    EXPECT_EQ(added.units[0].canonical_amount, 7.397);
    const labs::LabTest& second = merged.tests.back();
    EXPECT_EQ(second.key, "维生素D");
    // The full-width ＞30 gives a lower end of 30 and leaves the upper end unset.
    EXPECT_EQ(second.range_low, 30.0);
    EXPECT_EQ(second.range_high, std::nullopt);
    // The merge must not mark tests in the catalogue it was given.
    EXPECT_FALSE(std::ranges::any_of(catalogue.tests, &labs::LabTest::added));
}

// Pasted lines name an added test by its name or abbreviation like a
// shipped one; the flag comes from its default range when none is printed.
TEST(AddedLabTestsTest, PastedTextReadsAnAddedTestByItsNameOrAbbreviation) {
    const labs::LabCatalogue merged = labs::with_added_tests(shipped(), {homocysteine()});
    const std::string text =
        "同型半胱氨酸 HCY 18.2 μmol/L\n"
        "hcy：９．５ μmol/L 5-15\n"
        "同型半胱氨酸(HCY) 22 μmol/L 0-20 ↑\n"
        "总胆固醇 TC 5.8 mmol/L 3.1-5.2\n";
    const std::vector<labs::ParsedLabResult> read = labs::parse_lab_text(text, merged);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].test, "同型半胱氨酸");
    EXPECT_EQ(read[0].flag, "high");  // 18.2 above the default 5-15
    EXPECT_EQ(read[1].test, "同型半胱氨酸");
    EXPECT_EQ(read[1].value, "9.5");
    EXPECT_EQ(read[1].flag, "");
    EXPECT_EQ(read[2].test, "同型半胱氨酸");
    EXPECT_EQ(read[2].range_text, "0-20");
    // Shipped tests are reported by their short key, while an added test's key is its name.
    EXPECT_EQ(read[3].test, "tc");
    // Without the family's tests the same text reads only the shipped line.
    EXPECT_EQ(labs::parse_lab_text(text, shipped()).size(), 1u);

    // An abbreviation stored as a full-width input method typed it.
    AddedLabTest typed_full_width = homocysteine();
    // The pasted line below holds no name, so only the abbreviation can match, and only if
    // full-width ＨＣＹ is treated as HCY.
    typed_full_width.abbreviation = "ＨＣＹ";
    const std::vector<labs::ParsedLabResult> by_abbreviation =
        labs::parse_lab_text("HCY 19 μmol/L", labs::with_added_tests(shipped(), {typed_full_width}));
    ASSERT_EQ(by_abbreviation.size(), 1u);
    EXPECT_EQ(by_abbreviation[0].test, "同型半胱氨酸");
}

}  // namespace
}  // namespace kinfolio::testing
