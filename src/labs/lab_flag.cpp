/*
 * Turns a result and its printed reference range into "high", "low" or "". lab_flag normalizes
 * both texts, then settles a range that is a negative word by word lists, and any other range by
 * numbers: bounds_of parses the range, plain_number the value, and censored_of steps in when the
 * value is not a plain number. range_ends shares the same parsing but keeps just the two numbers.
 * The helpers pass string views, so the normalized strings must outlive them; nothing is kept
 * between calls.
 */
#include "labs/lab_flag.h"

#include <array>
#include <optional>

#include "labs/report_text.h"

namespace kinfolio::labs {
namespace {

constexpr std::array<std::string_view, 4> kNegativeWords = {"阴性", "-", "阴性(-)", "(-)"};
constexpr std::array<std::string_view, 14> kPositiveWords = {
    "阳性", "弱阳性", "+", "++", "+++", "++++", "1+", "2+", "3+", "4+", "阳性(+)", "(+)", "(++)", "(+++)"};

// Matches whole words byte for byte, so "+ +" or a word with text around it is not found.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view value) {
    for (const std::string_view word : words) {
        if (word == value) {
            return true;
        }
    }
    return false;
}

// Strips ASCII spaces only; tabs and full-width spaces count here once normalized_report_text has
// turned them into spaces.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Without one pair of surrounding brackets: "(3.5-9.5)" -> "3.5-9.5".
std::string_view unbracketed(std::string_view text) {
    text = trimmed(text);
    // The size check keeps a lone "(" from matching as both ends. "阴性(-)" stays whole because it
    // does not start with a bracket, while "(-)" becomes "-"; both are negative words.
    if (text.size() >= 2 &&
        ((text.front() == '(' && text.back() == ')') || (text.front() == '[' && text.back() == ']'))) {
        return trimmed(text.substr(1, text.size() - 2));
    }
    return text;
}

bool starts_with_and_drop(std::string_view& text, std::string_view prefix) {
    if (text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
        return true;
    }
    return false;
}

// An absent end leaves that side open, and its within flag then means nothing. The flags tell
// whether a value equal to the end still counts as inside.
struct Bounds {
    std::optional<double> low;
    bool low_within = true;
    std::optional<double> high;
    bool high_within = true;
};

std::optional<Bounds> bounds_of(std::string_view range) {
    range = trimmed(range);
    Bounds bounds;
    // The two-character sign has to be tried before "<": otherwise "<=5.2" would leave "=5.2",
    // which plain_number rejects.
    if (starts_with_and_drop(range, "<=") || starts_with_and_drop(range, "≤")) {
        bounds.high = plain_number(trimmed(range));
    } else if (starts_with_and_drop(range, "<")) {
        bounds.high = plain_number(trimmed(range));
        bounds.high_within = false;
    } else if (starts_with_and_drop(range, ">=") || starts_with_and_drop(range, "≥")) {
        bounds.low = plain_number(trimmed(range));
    } else if (starts_with_and_drop(range, ">")) {
        bounds.low = plain_number(trimmed(range));
        bounds.low_within = false;
    } else {
        // Splitting at the first dash is enough because plain_number accepts no sign: "-5" gives
        // an empty low part and "1-2-3" a high part "2-3", and both are refused.
        const std::size_t dash = range.find('-');
        if (dash == std::string_view::npos) {
            return std::nullopt;
        }
        bounds.low = plain_number(trimmed(range.substr(0, dash)));
        bounds.high = plain_number(trimmed(range.substr(dash + 1)));
        if (!bounds.low || !bounds.high) {
            return std::nullopt;
        }
    }
    // Reached with neither end when a comparator is followed by something that is no number, as in
    // "<abc".
    if (!bounds.low && !bounds.high) {
        return std::nullopt;
    }
    return bounds;
}

// A value printed with a comparator: "<2.8" (below 2.8), "≤2.8", ">1000",
// "≥1000" / ">=1000".
struct Censored {
    double bound = 0;
    bool below = false;
    bool inclusive = false;
};

std::optional<Censored> censored_of(std::string_view value) {
    value = trimmed(value);
    Censored censored;
    if (starts_with_and_drop(value, "<=") || starts_with_and_drop(value, "≤")) {
        censored = {.below = true, .inclusive = true};
    } else if (starts_with_and_drop(value, "<")) {
        censored = {.below = true, .inclusive = false};
    } else if (starts_with_and_drop(value, ">=") || starts_with_and_drop(value, "≥")) {
        censored = {.below = false, .inclusive = true};
    } else if (starts_with_and_drop(value, ">")) {
        censored = {.below = false, .inclusive = false};
    } else {
        return std::nullopt;
    }
    const std::optional<double> bound = plain_number(trimmed(value));
    if (!bound) {
        return std::nullopt;
    }
    // Set after the branches, since each of them assigns the whole struct and would reset the
    // bound to 0.
    censored.bound = *bound;
    return censored;
}

// The flag of a value known only to lie beyond its bound: one only when
// every value it allows is outside the range ("<2.8" against 3.9-6.1 is
// low; "<0.5" against 0-5 could be within, so none).
std::string censored_flag(const Censored& value, const Bounds& bounds) {
    // At equality the shared point decides. Against "3.9-6.1", "<3.9" is low, but "≤3.9" allows
    // 3.9 itself, which is within, so it earns nothing; against ">3.9" the end is outside, so
    // "≤3.9" is low too.
    if (value.below && bounds.low &&
        (value.bound < *bounds.low ||
         (value.bound == *bounds.low && (!value.inclusive || !bounds.low_within)))) {
        return "low";
    }
    if (!value.below && bounds.high &&
        (value.bound > *bounds.high ||
         (value.bound == *bounds.high && (!value.inclusive || !bounds.high_within)))) {
        return "high";
    }
    return "";
}

}  // namespace

std::optional<RangeEnds> range_ends(std::string_view range_text) {
    const std::string range = normalized_report_text(range_text);
    const std::optional<Bounds> bounds = bounds_of(unbracketed(range));
    if (!bounds) {
        return std::nullopt;
    }
    // Whether the ends themselves are within is dropped here: "<5.2" and "≤5.2" give the same
    // result.
    return RangeEnds{bounds->low, bounds->high};
}

// Does not normalize its input, so full-width "＋" matches only after normalized_report_text.
bool is_positive_result(std::string_view value) {
    return one_of(kPositiveWords, trimmed(value));
}

bool is_negative_result(std::string_view value) {
    return one_of(kNegativeWords, trimmed(value));
}

std::string lab_flag(std::string_view value_text, std::string_view range_text) {
    const std::string value = normalized_report_text(value_text);
    const std::string range = normalized_report_text(range_text);
    const std::string_view inner = unbracketed(range);
    // Must come before bounds_of, which finds no numbers in "阴性" or "-" and would leave a positive
    // result without a flag.
    if (is_negative_result(inner)) {
        return is_positive_result(value) ? "high" : "";
    }
    const std::optional<double> number = plain_number(trimmed(value));
    const std::optional<Bounds> bounds = bounds_of(inner);
    if (!bounds) {
        return "";
    }
    if (!number) {
        const std::optional<Censored> censored = censored_of(value);
        return censored ? censored_flag(*censored, *bounds) : "";
    }
    // Exact comparison of doubles works at the ends because both sides come from decimal text
    // through plain_number: "5.20" and "5.2" parse to the same double.
    if (bounds->high && (*number > *bounds->high || (!bounds->high_within && *number == *bounds->high))) {
        return "high";
    }
    if (bounds->low && (*number < *bounds->low || (!bounds->low_within && *number == *bounds->low))) {
        return "low";
    }
    return "";
}

}  // namespace kinfolio::labs
