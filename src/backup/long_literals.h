#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

namespace kinfolio::long_literals {

// Reading a JSON text whose long string literals (the files of a backup, in
// Base64) the JSON library does not read: it would copy each into a string
// of its own, a byte at a time. The literals are found by their quotes
// before the parse; the parser is given the text through SkippingIterator,
// which steps from each such literal's first byte straight to its closing
// quote, so the parser reads it as "" and the reader takes its body from the
// text (see Passage).

// From how many bytes a string literal is taken from the text (the Base64
// of a file of 48 KiB or more); shorter ones are left to the JSON library.
inline constexpr std::size_t kLongLiteralBytes = std::size_t{64} * 1024;

// The body of one string literal: the offset of its first byte and of its
// closing quote.
struct Body {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - begin; }
};

// The bodies of `min_bytes` or more of the string literals of `text`, in the
// text's order. Outside a literal every quote opens one in any text the
// parser reads that far (a text it refuses earlier is refused whatever the
// literals after the fault hold), so these are the literals the parser meets.
// A literal the text leaves open ends the search. None at all when no
// stretch of `min_bytes` of the text is free of quotes (a backup without
// files: its strings are then all left to the parser, which reads a long one
// with escaped quotes in it as well, only slower), so that such a text is
// not searched literal by literal.
std::vector<Body> find(std::string_view text, std::size_t min_bytes);

// What the parser has passed over, shared by the iterators and the reader:
// the parser reports each literal (a value or a key) before it reads on, so
// a string it reports while `passed` is ahead of the bodies the reader has
// claimed is the next of them.
struct Passage {
    std::span<const Body> bodies;
    std::size_t passed = 0;   // bodies the parser has stepped over
    std::size_t claimed = 0;  // of those, the ones the reader has taken

    // The next body passed and not yet claimed, now claimed; null when none.
    const Body* claim() { return claimed < passed ? &bodies[claimed++] : nullptr; }

    // The offset in the text of the byte the parser counts as its
    // `position`-th (from 0): the bytes of the bodies passed are not counted.
    std::size_t text_offset(std::size_t position) const;
};

// A character iterator over the text for the parser (nlohmann's iterator
// input), stepping over the bodies of `passage`.
class SkippingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    SkippingIterator() = default;
    // At offset `at` of `text` (its start, or its end for the end iterator).
    SkippingIterator(std::string_view text, std::size_t at, Passage& passage);

    reference operator*() const { return *at_; }
    SkippingIterator& operator++() {
        ++at_;
        if (at_ == next_body_) {
            step_over();
        }
        return *this;
    }
    SkippingIterator operator++(int) {
        SkippingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const SkippingIterator& other) const { return at_ == other.at_; }

private:
    void step_over();
    void aim();

    const char* base_ = nullptr;
    const char* at_ = nullptr;
    const char* next_body_ = nullptr;  // the first byte of the next body to step over
    Passage* passage_ = nullptr;
};

}  // namespace kinfolio::long_literals
