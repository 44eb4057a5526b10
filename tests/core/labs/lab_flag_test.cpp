/*
 * Checks lab_flag(), which compares a printed value with a printed range and answers "high", "low"
 * or an empty string. The first test is mainly about plain and qualitative values, the second
 * about values that carry a comparator of their own.
 */
#include <string>

#include <gtest/gtest.h>

#include "labs/lab_flag.h"

namespace kinfolio::testing {
namespace {

// The ends of a range such as 3.1-5.2 belong to it, while <5.2 leaves 5.2 out, so the value 5.2 is
// high against the second only. A missing or unreadable range gives no flag.
TEST(LabFlagTest, ComparesTheValueWithThePrintedRange) {
    struct Case {
        std::string value;
        std::string range;
        std::string flag;
    };
    const Case cases[] = {
        {"5.8", "3.1-5.2", "high"},
        {"3.0", "3.1-5.2", "low"},
        {"5.2", "3.1-5.2", ""},
        {"3.1", "3.1-5.2", ""},
        {"5.2", "<5.2", "high"},
        {"5.1", "<5.2", ""},
        {"5.2", "≤5.2", ""},
        {"5.3", "<=5.2", "high"},
        {"1.0", ">1.0", "low"},
        {"1.1", ">1.0", ""},
        {"90", "≥90", ""},
        {"89", ">=90", "low"},
        {"６．５", "（３．５～９．５）", ""},
        {"10", "(3.5-9.5)", "high"},
        {"<0.5", "<0.5", ""},
        {"阳性", "阴性", "high"},
        {"++", "阴性", "high"},
        {"阴性", "阴性", ""},
        {"±", "阴性", ""},
        {"5.8", "", ""},
        {"5.8", "见备注", ""},
        {"偏高", "3.1-5.2", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(labs::lab_flag(c.value, c.range), c.flag) << c.value << " against " << c.range;
    }
}

TEST(LabFlagTest, FlagsAValuePrintedWithAComparatorOnlyWhenAllItAllowsIsOutside) {
    struct Case {
        std::string value;
        std::string range;
        std::string flag;
    };
    const Case cases[] = {
        {"<2.8", "3.9-6.1", "low"}, {"＜２.８", "3.9～6.1", "low"},
        {"<3.9", "3.9-6.1", "low"}, {"≤3.9", "3.9-6.1", ""},
        {"<=3.9", ">3.9", "low"},   {"<4.0", "3.9-6.1", ""},
        {"<0.5", "0-5", ""},        {"<0.5", "<5.2", ""},
        {">1000", "0-35", "high"},  {"＞1000", "<35", "high"},
        {">35", "0-35", "high"},    {"≥35", "0-35", ""},
        {">=35", "<35", "high"},    {">30", "0-35", ""},
        {">1000", ">90", ""},       {"<2.8", "", ""},
        {"<", "3.9-6.1", ""},       {"<abc", "3.9-6.1", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(labs::lab_flag(c.value, c.range), c.flag) << c.value << " against " << c.range;
    }
}

}  // namespace
}  // namespace kinfolio::testing
