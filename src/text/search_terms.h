#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kinfolio::search_terms {

// How the search index and its queries cut text into terms, so that both
// sides cut it the same way.
//
// Folding, before anything else: full-width ASCII forms (U+FF01..U+FF5E,
// "ＡＢＣ", "１２３", "（") become their ASCII characters, the ideographic
// space (U+3000) a space, and ASCII letters lower case. Nothing else is
// changed (no other compatibility forms, no accents removed).
//
// Then the folded text is read as runs:
// - a word: letters and digits (ASCII, and any character that is neither
//   CJK nor punctuation, such as "é"), indexed whole;
// - a CJK run (Han, kana, Hangul): each pair of neighbours, then its last
//   character alone ("pairs"), so that every character of the run starts a
//   term: a one-character word (血) is found by the start of a term, a
//   two-character one (血压, 体检) by a term, a longer one by the phrase of
//   its pairs. The lone last character also keeps the pairs of two runs
//   from being neighbours;
// - anything else (spaces, ASCII and CJK punctuation) separates runs.

// The folded form of `text`, as UTF-8 (invalid bytes are dropped).
std::string fold(std::string_view text);

// The terms of a text to be indexed, joined by single spaces, in the order
// of the text. A word term never holds a CJK character and a pair term
// always starts with one, so the two kinds share one column: a prefix query
// of one kind never matches a term of the other.
std::string index_terms(std::string_view text);
// The same terms appended to `terms`, a space before them when `terms` is
// not empty (the terms of several texts, cut one after another).
void append_index_terms(std::string& terms, std::string_view text);

// One term of a query: every term must match.
struct QueryTerm {
    enum class Kind {
        WordPrefix,  // a word, matched by the start of an indexed word
        Char,        // one CJK character, matched by the start of a pair
        Pairs,       // a CJK run of two or more characters: its pairs, in order
    };
    Kind kind;
    // The folded word, the character, or the pairs joined by spaces.
    std::string text;
    // The folded text the term stands for (the word or the run), for finding
    // it in the original text.
    std::string folded;
};
std::vector<QueryTerm> query_terms(std::string_view query);

// The FTS5 query for `terms` over the terms column: every term quoted (a term holds no double quote, but one
// would be doubled), so no user text can form query syntax. "" when there are no terms.
std::string match_expression(const std::vector<QueryTerm>& terms);

// A short piece of `text` around the first place where its folded form
// holds `folded`: at most `before` characters before it and `after` from
// its start, "…" where text was left out, line breaks as spaces, no spaces
// at its ends. Empty when
// `folded` is not found.
std::string snippet(std::string_view text, std::string_view folded, std::size_t before, std::size_t after);

}  // namespace kinfolio::search_terms
