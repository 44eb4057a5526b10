#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "labs/lab_catalogue.h"

namespace kinfolio::testing {
namespace {

const labs::LabTest* find_test(const labs::LabCatalogue& catalogue, const std::string& key) {
    for (const labs::LabTest& test : catalogue.tests) {
        if (test.key == key) {
            return &test;
        }
    }
    return nullptr;
}

// The shipped file: enough tests in every group a family's reports hold,
// each named, abbreviated and with a canonical unit; abbreviations unique.
TEST(LabCatalogueTest, TheShippedCatalogueCoversTheCommonGroups) {
    const auto catalogue = labs::lab_catalogue();
    ASSERT_TRUE(catalogue.has_value()) << catalogue.error().display();
    EXPECT_GE(catalogue->tests.size(), 80u);
    const std::set<std::string> groups = {"血常规", "尿常规",     "肝功能",     "肾功能",
                                          "血脂",   "血糖/HbA1c", "甲状腺功能", "电解质",
                                          "凝血",   "肿瘤标志物", "心肌酶",     "乙肝五项"};
    std::map<std::string, int> per_group;
    std::set<std::string> abbreviations;
    for (const labs::LabTest& test : catalogue->tests) {
        ++per_group[test.group];
        EXPECT_TRUE(abbreviations.insert(test.abbreviation).second) << "twice: " << test.abbreviation;
        EXPECT_TRUE(test.qualitative || !test.range_text.empty() || test.key == "ast_alt") << test.key;
    }
    for (const std::string& group : groups) {
        EXPECT_GE(per_group[group], 4) << group;
    }
    EXPECT_EQ(per_group.size(), groups.size());
    const labs::LabTest* wbc = find_test(*catalogue, "wbc");
    ASSERT_NE(wbc, nullptr);
    EXPECT_EQ(wbc->loinc, "6690-2");
    const auto blood_count = std::ranges::find(catalogue->templates, "血常规", &labs::LabTemplate::title);
    ASSERT_NE(blood_count, catalogue->templates.end());
    EXPECT_EQ(blood_count->tests.size(), 24u);
}

// Each molar conversion is the one its molar mass gives: for a unit of
// mg/dL against mmol/L, 1 mmol/L = M/10 mg/dL; against μmol/L,
// 1 mg/dL = 10000/M μmol/L (pmol/L per pg/mL: 1000/M); the file's factor is
// that, rounded to at most 3 parts in 10000 (18.016, not 18).
TEST(LabCatalogueTest, ConversionFactorsFollowFromMolarMasses) {
    struct Case {
        std::string test;
        std::string unit;
        double molar_mass;  // g/mol
        double printed;     // the factor as it is in the file
    };
    const Case cases[] = {
        {"glu", "mg/dL", 180.16, 18.016},     {"pbg_2h", "mg/dL", 180.16, 18.016},
        {"tc", "mg/dL", 386.65, 38.67},       {"hdl_c", "mg/dL", 386.65, 38.67},
        {"ldl_c", "mg/dL", 386.65, 38.67},    {"tg", "mg/dL", 885.7, 88.57},
        {"crea", "mg/dL", 113.12, 88.4},      {"ua", "mg/dL", 168.11, 59.48},
        {"tbil", "mg/dL", 584.66, 17.104},    {"urea", "mg/dL", 60.06, 6.006},
        {"urea", "mg/dL BUN", 28.014, 2.801}, {"ca", "mg/dL", 40.078, 4.008},
        {"mg", "mg/dL", 24.305, 2.431},       {"p", "mg/dL", 30.974, 3.097},
        {"ft4", "ng/dL", 776.87, 12.872},     {"ft3", "pg/mL", 650.98, 1.536},
    };
    const auto catalogue = labs::lab_catalogue();
    ASSERT_TRUE(catalogue.has_value());
    for (const Case& c : cases) {
        const labs::LabTest* test = find_test(*catalogue, c.test);
        ASSERT_NE(test, nullptr) << c.test;
        const auto unit = std::ranges::find(test->units, c.unit, &labs::LabUnit::unit);
        ASSERT_NE(unit, test->units.end()) << c.test << " " << c.unit;
        // mmol/L against mg/dL: `amount` mg/dL per mmol/L; μmol/L or pmol/L
        // against a mass: `canonical_amount` per 1 of the mass unit.
        const bool per_mass_unit = *unit->amount == 1;
        const double factor = per_mass_unit ? *unit->canonical_amount : *unit->amount;
        EXPECT_DOUBLE_EQ(factor, c.printed) << c.test << " " << c.unit;
        const double derived = per_mass_unit ? 10000.0 / c.molar_mass : c.molar_mass / 10.0;
        // ft3/ft4: pmol/L from pg/mL and ng/dL: 1000/M and 10000/M.
        const double expected = c.test == "ft3" ? 1000.0 / c.molar_mass : derived;
        EXPECT_NEAR(factor / expected, 1.0, 3e-4) << c.test << " " << c.unit;
        EXPECT_FALSE(unit->basis.empty()) << c.test;
    }
}

TEST(LabCatalogueTest, RefusesAFileOfAnotherShape) {
    const std::string bad[] = {
        "[]",
        R"({"tests": [{"key": "a", "name": "甲", "abbreviation": "A", "group": "g"},
                      {"key": "a", "name": "乙", "abbreviation": "B", "group": "g"}]})",
        R"({"tests": [{"key": "a", "name": "甲", "abbreviation": "A", "group": "g",
                       "units": [{"unit": "mg/dL", "amount": 1}]}]})",
        R"({"tests": [{"key": "a", "name": "甲", "abbreviation": "A", "group": "g"}],
            "templates": [{"title": "t", "tests": ["a", "missing"]}]})",
        R"({"tests": [{"key": "a", "abbreviation": "A", "group": "g"}]})",
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(labs::read_lab_catalogue(text).has_value()) << text;
    }
    EXPECT_TRUE(labs::read_lab_catalogue(
                    R"({"tests": [{"key": "a", "name": "甲", "abbreviation": "A", "group": "g",
                                   "units": [{"unit": "mg/dL", "amount": 1, "canonical_amount": 88.4}]}],
                        "templates": [{"title": "t", "tests": ["a"]}]})")
                    .has_value());
}

}  // namespace
}  // namespace kinfolio::testing
