/*
 * Cuts text into search terms for the index and for queries, and finds the matching piece of a
 * text for display. Both sides fold one code point at a time and sort it with the same classifier,
 * but they find runs in separate loops: indexing streams straight from UTF-8 into the term list,
 * while a query is decoded first and split by a run callback. A change to how runs are cut must be
 * made in both loops, or queries stop matching what was indexed. Query terms are then turned into
 * an FTS5 expression.
 */
#include "text/search_terms.h"

#include <algorithm>
#include <cstdint>

namespace kinfolio::search_terms {
namespace {

// The code point that starts at `text[at]`, `at` moved past it; a byte that
// starts no valid sequence is skipped. Returns false at the end of `text`.
bool next_code(std::string_view text, std::size_t& at, char32_t& code) {
    // Loops only over bytes that are skipped. `code` may be overwritten along the way, so its
    // value counts only when the result is true.
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            code = lead;
            ++at;
            return true;
        }
        // Stays 0 for a stray continuation byte or an impossible lead, which makes the sequence
        // invalid below.
        int length = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        }
        // The length test comes before any continuation byte is read, so a sequence cut off at the
        // end of the text is never read past. For "é" (C3 A9) the lead leaves 3, and (3 << 6) |
        // 0x29 gives 0xE9.
        bool valid = length != 0 && at + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid) {
            at += length;
            return true;
        }
        // Moves one byte, not the announced length, so a good character right after a broken lead
        // is still found: E4 41 yields "A".
        ++at;
    }
    return false;
}

// The code points of `text`; a byte that starts no valid sequence is dropped.
std::u32string decode(std::string_view text) {
    std::u32string out;
    // Enough for every input, as a code point uses at least one byte.
    out.reserve(text.size());
    std::size_t at = 0;
    char32_t code = 0;
    while (next_code(text, at, code)) {
        out.push_back(code);
    }
    return out;
}

// Writes `code` as UTF-8 at `out` (room for four bytes); returns its length.
std::size_t utf8_of(char32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t code) {
    char bytes[4];
    // utf8_of runs while the arguments are evaluated, so the buffer is filled before append reads
    // it.
    out.append(bytes, utf8_of(code, bytes));
}

std::string encode(std::u32string_view codes) {
    std::string out;
    for (const char32_t code : codes) {
        append_utf8(out, code);
    }
    return out;
}

// Width is folded before case, so a full-width capital goes through both steps: U+FF21 becomes
// 0x41 "A", then "a". One code point always gives exactly one, which snippet relies on to use
// positions from folded text in the original.
char32_t fold_one(char32_t code) {
    if (code >= 0xFF01 && code <= 0xFF5E) {
        code = code - 0xFF01 + 0x21;
    } else if (code == 0x3000) {
        code = U' ';
    }
    if (code >= U'A' && code <= U'Z') {
        code = code - U'A' + U'a';
    }
    return code;
}

std::u32string fold_codes(std::string_view text) {
    std::u32string codes = decode(text);
    for (char32_t& code : codes) {
        code = fold_one(code);
    }
    return codes;
}

enum class Class { Separator, Word, Cjk };

bool in(char32_t code, char32_t first, char32_t last) {
    return code >= first && code <= last;
}

// Whatever no range below claims counts as a word, so letters of other scripts are indexed whole.
// Changing a range changes how new text and queries are cut, while terms already in an index keep
// the old cut.
Class classify(char32_t code) {
    if (code < 0x80) {
        const bool alnum = in(code, U'a', U'z') || in(code, U'A', U'Z') || in(code, U'0', U'9');
        return alnum ? Class::Word : Class::Separator;
    }
    if (in(code, 0x3400, 0x4DBF) || in(code, 0x4E00, 0x9FFF) || in(code, 0xF900, 0xFAFF) ||
        in(code, 0x20000, 0x3FFFF) || in(code, 0x3041, 0x30FF) || in(code, 0xAC00, 0xD7AF)) {
        return Class::Cjk;
    }
    // Latin-1 punctuation and symbols, general punctuation, CJK symbols and
    // punctuation, full-width forms left after folding, and the other blocks
    // of symbols and marks that words never hold.
    if (in(code, 0x80, 0xBF) || code == 0xD7 || code == 0xF7 || in(code, 0x2000, 0x2BFF) ||
        in(code, 0x3000, 0x303F) || in(code, 0x30FB, 0x30FB) || in(code, 0xFE10, 0xFE6F) ||
        in(code, 0xFF00, 0xFFEF) || in(code, 0x1F000, 0x1FAFF)) {
        return Class::Separator;
    }
    return Class::Word;
}

// Calls `on_run(class, run)` for each word and CJK run of folded `codes`.
template <typename OnRun>
void for_each_run(std::u32string_view codes, OnRun on_run) {
    std::size_t start = 0;
    while (start < codes.size()) {
        const Class kind = classify(codes[start]);
        std::size_t end = start + 1;
        while (end < codes.size() && classify(codes[end]) == kind) {
            ++end;
        }
        if (kind != Class::Separator) {
            on_run(kind, codes.substr(start, end - start));
        }
        start = end;
    }
}

void append_term(std::string& list, std::u32string_view term) {
    if (!list.empty()) {
        list += ' ';
    }
    list += encode(term);
}

// "血压高" gives "血压 压高". Unlike the index, the last character is not added alone: in a longer
// indexed run it is followed by another character, so a phrase asking for it alone would miss.
// Fewer than two characters give an empty string; the test i + 1 < size avoids the wrap-around of
// size - 1 on an empty run.
std::string pairs_of(std::u32string_view run) {
    std::string pairs;
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        append_term(pairs, run.substr(i, 2));
    }
    return pairs;
}

// Inside an FTS5 string a double quote is written twice, so a"b becomes "a""b".
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string fold(std::string_view text) {
    return encode(fold_codes(text));
}

// "血压高 BP" appends "血压 压高 高 bp": each pair is written when its second character arrives, and the
// lone 高 when the run ends.
void append_index_terms(std::string& terms, std::string_view text) {
    // One pass over the text, writing each term as its run is read: a word's
    // characters as they come, a CJK character's pair with the one before it
    // (kept as UTF-8) as soon as it is read.
    Class run = Class::Separator;
    char previous[4] = {};
    std::size_t previous_size = 0;
    const auto start_term = [&terms] {
        if (!terms.empty()) {
            terms += ' ';
        }
    };
    // Only a CJK run has something left to write; a word is already complete in `terms`.
    // `previous` is filled by then, because the character that opens a CJK run is stored at once.
    const auto end_run = [&] {
        if (run == Class::Cjk) {
            start_term();
            terms.append(previous, previous_size);
        }
        run = Class::Separator;
    };
    std::size_t at = 0;
    char32_t code = 0;
    while (next_code(text, at, code)) {
        code = fold_one(code);
        const Class kind = classify(code);
        if (kind != run) {
            end_run();
            if (kind == Class::Word) {
                start_term();
            }
            run = kind;
            // Forgets the last character of the earlier run, so no pair is formed across a word or
            // separator.
            previous_size = 0;
        }
        if (kind == Class::Word) {
            append_utf8(terms, code);
        } else if (kind == Class::Cjk) {
            char current[4];
            const std::size_t size = utf8_of(code, current);
            // The first character of a run has no partner yet and is only remembered; a run of one
            // is written by end_run alone.
            if (previous_size != 0) {
                start_term();
                terms.append(previous, previous_size);
                terms.append(current, size);
            }
            std::copy_n(current, size, previous);
            previous_size = size;
        }
    }
    // The text may stop inside a CJK run, whose last character would otherwise be lost.
    end_run();
}

std::string index_terms(std::string_view text) {
    std::string terms;
    // Only a first guess: n CJK characters of three bytes in one run need 7n - 4 bytes, which
    // passes 6n from five characters on, and the string then grows.
    terms.reserve(text.size() * 2);
    append_index_terms(terms, text);
    return terms;
}

// "BP 血 血压高" gives a WordPrefix "bp", a Char "血" and a Pairs "血压 压高" whose folded text is "血压高".
// Text with only separators gives no terms.
std::vector<QueryTerm> query_terms(std::string_view query) {
    std::vector<QueryTerm> terms;
    const std::u32string codes = fold_codes(query);
    for_each_run(codes, [&](Class kind, std::u32string_view run) {
        const std::string folded = encode(run);
        if (kind == Class::Word) {
            terms.push_back({QueryTerm::Kind::WordPrefix, folded, folded});
        } else if (run.size() == 1) {
            terms.push_back({QueryTerm::Kind::Char, folded, folded});
        } else {
            terms.push_back({QueryTerm::Kind::Pairs, pairs_of(run), folded});
        }
    });
    return terms;
}

std::string match_expression(const std::vector<QueryTerm>& terms) {
    std::string expression;
    for (const QueryTerm& term : terms) {
        if (!expression.empty()) {
            expression += " AND ";
        }
        switch (term.kind) {
            case QueryTerm::Kind::WordPrefix:
            case QueryTerm::Kind::Char:
                // The star stands outside the quotes, where FTS5 reads it as a prefix mark;
                // inside, it would be part of the text.
                expression += quoted(term.text) + " *";
                break;
            case QueryTerm::Kind::Pairs:
                // One quoted string is a phrase, so the pairs must be neighbours in this order.
                // For "bp" and "血压高" the whole expression is "bp" * AND "血压 压高".
                expression += quoted(term.text);
                break;
        }
    }
    return expression;
}

// Sizes and positions are counted in code points, not bytes, so a cut never splits a character.
// `folded` is decoded but not folded here: passed with capitals, it would never be found.
std::string snippet(std::string_view text, std::string_view folded, std::size_t before, std::size_t after) {
    const std::u32string original = decode(text);
    std::u32string haystack = original;
    for (char32_t& code : haystack) {
        code = fold_one(code);
    }
    const std::u32string needle = decode(folded);
    if (needle.empty()) {
        return "";
    }
    const std::size_t at = haystack.find(needle);
    if (at == std::u32string::npos) {
        return "";
    }
    const std::size_t start = at > before ? at - before : 0;
    // The match itself is kept whole even when longer than `after`: at 10 with before 4, after 3
    // and a needle of 5, the piece runs from 6 to 15. The end is held to the text's length.
    const std::size_t end = std::min(original.size(), at + std::max(after, needle.size()));
    std::u32string piece = original.substr(start, end - start);
    for (char32_t& code : piece) {
        // Replaced one for one, and before trimming, so line breaks at the ends are trimmed as
        // spaces too.
        if (code == U'\n' || code == U'\r' || code == U'\t') {
            code = U' ';
        }
    }
    // Spaces at a cut end say nothing.
    const auto first = piece.find_first_not_of(U' ');
    const auto last = piece.find_last_not_of(U' ');
    // A piece of spaces alone has no first character to keep and becomes empty.
    piece = first == std::u32string::npos ? std::u32string() : piece.substr(first, last - first + 1);
    // Depends on where the text was cut, not on the trimming: spaces dropped at the very start of
    // the text bring no ellipsis.
    std::string out = start > 0 ? "…" : "";
    out += encode(piece);
    if (end < original.size()) {
        out += "…";
    }
    return out;
}

}  // namespace kinfolio::search_terms
