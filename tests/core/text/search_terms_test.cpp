#include "text/search_terms.h"

#include <gtest/gtest.h>

namespace kinfolio::search_terms {
namespace {

TEST(SearchTermsTest, FoldsFullWidthAsciiAndCaseOnly) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"ＬＤＬ－Ｃ", "ldl-c"},
        {"１２３", "123"},
        {"血压　１３５／８５", "血压 135/85"},
        {"HbA1c", "hba1c"},
        {"（空腹）", "(空腹)"},
        {"café Ⅻ", "café Ⅻ"},  // other compatibility forms are left alone
        {"2024年3月8日", "2024年3月8日"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold(c.text), c.folded) << c.text;
    }
}

TEST(SearchTermsTest, CutsWordsAndCjkRunsIntoPairsAndTheirLastCharacter) {
    // Each run's last character alone keeps the runs' pairs apart.
    EXPECT_EQ(index_terms("年度体检：血压135，LDL-C偏高，痛"),
              "年度 度体 体检 检 血压 压 135 ldl c 偏高 高 痛");
    EXPECT_EQ(index_terms("ＴＣ　５.８"), "tc 5 8");
    EXPECT_EQ(index_terms(" ，。"), "");
}

TEST(SearchTermsTest, QueryTermsAreFoldedAndQuotedInTheMatchExpression) {
    const auto terms = query_terms("高血压 ＬＤＬ 脂");
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0].kind, QueryTerm::Kind::Pairs);
    EXPECT_EQ(terms[0].text, "高血 血压");
    EXPECT_EQ(terms[0].folded, "高血压");
    EXPECT_EQ(terms[1].kind, QueryTerm::Kind::WordPrefix);
    EXPECT_EQ(terms[1].text, "ldl");
    EXPECT_EQ(terms[2].kind, QueryTerm::Kind::Char);
    EXPECT_EQ(match_expression(terms), R"("高血 血压" AND "ldl" * AND "脂" *)");
    EXPECT_EQ(match_expression(query_terms(" \"*()：，")), "");
}

TEST(SearchTermsTest, SnippetShowsTheMatchInItsContext) {
    struct Case {
        const char* text;
        const char* folded;
        const char* snippet;
    };
    const Case cases[] = {
        {"血脂偏高", "血脂", "血脂偏高"},
        {"复查：总胆固醇正常，血脂偏高，建议低脂饮食并三个月后复查", "血脂", "…胆固醇正常，血脂偏高，建…"},
        {"LDL\n3.9", "ldl", "LDL 3.…"},
        {"检查 ＬＤＬ 偏高", "ldl", "检查 ＬＤＬ 偏高"},
        {"血压正常", "血脂", ""},
        {"复查 化验单显示血脂偏高", "血脂", "…化验单显示血脂偏高"},  // no space after a cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snippet(c.text, c.folded, 6, 6), c.snippet) << c.text;
    }
}

}  // namespace
}  // namespace kinfolio::search_terms
