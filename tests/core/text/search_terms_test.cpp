/*
 * Checks the text side of search: how stored text is cut into index terms, how a query becomes a
 * match expression, and how a result's snippet is cut. Folding underlies them all, so that
 * full-width or upper-case spelling does not matter. Index and query must cut text in matching
 * ways, or stored text could not be found.
 */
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
    // A full stop separates words, so a decimal number becomes two terms.
    EXPECT_EQ(index_terms("ＴＣ　５.８"), "tc 5 8");
    EXPECT_EQ(index_terms(" ，。"), "");
}

TEST(SearchTermsTest, IndexTermsOfTextsOfEveryKind) {
    struct Case {
        const char* what;
        std::string text;
        const char* terms;
    };
    // The literal with \x80 is split before "b" because a hex escape takes in every hex digit that
    // follows it.
    const Case cases[] = {
        {"one CJK character", "痛", "痛"},
        {"words only", "LDL-C 3.4 mmol/L", "ldl c 3 4 mmol l"},
        {"full-width letters inside a word", "ＨｂＡ1ｃ偏高", "hba1c 偏高 高"},
        {"a letter beyond ASCII stays in its word", "Café复查", "café 复查 查"},
        {"kana and hangul are CJK runs", "カルテ 검사", "カル ルテ テ 검사 사"},
        {"a character beyond the BMP", "𠀀血", "𠀀血 血"},
        {"an invalid byte is dropped and the run goes on", "血\xff压", "血压 压"},
        {"a cut-off sequence at the end is dropped", "血压\xe8\xa1", "血压 压"},
        {"a continuation byte alone is dropped",
         "a\x80"
         "b",
         "ab"},
        {"ideographic space and CJK punctuation separate", "血压　心率、体温。", "血压 压 心率 率 体温 温"},
        {"digits end a CJK run", "第2次复查", "第 2 次复 复查 查"},
        {"nothing but separators", "\t\n（）", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index_terms(c.text), c.terms) << c.what;
    }
}

// A text's terms go after those already cut, one space between, and a text
// without terms adds nothing.
TEST(SearchTermsTest, AppendedTermsFollowTheTermsBefore) {
    std::string terms;
    append_index_terms(terms, "年度体检");
    append_index_terms(terms, "，。");
    append_index_terms(terms, "");
    append_index_terms(terms, "王医生");
    append_index_terms(terms, "LDL");
    EXPECT_EQ(terms, "年度 度体 体检 检 王医 医生 生 ldl");
}

// A query run of two or more CJK characters becomes its pairs, without the lone last character the
// index adds. A single character is matched as a prefix: 血脂 is indexed as "血脂 脂", so "脂" * finds
// it through that last term, and would find a pair starting with 脂 too.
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
    // Input made only of quotes, operators and punctuation gives no terms, hence an empty
    // expression.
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
        // The limits allow six characters before the match and six counted from its start: 血脂偏高，建
        // is six, then comes the ellipsis. The text is searched in folded form but shown in its
        // own spelling, with a line break turned into a space. No match gives an empty snippet.
        EXPECT_EQ(snippet(c.text, c.folded, 6, 6), c.snippet) << c.text;
    }
}

}  // namespace
}  // namespace kinfolio::search_terms
