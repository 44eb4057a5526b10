#include "labs/lab_text_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <unordered_map>

#include "labs/lab_flag.h"
#include "labs/report_text.h"

namespace kinfolio::labs {
namespace {

// ASCII letters in lower case; other bytes kept.
std::string folded(std::string_view text) {
    std::string out(text);
    std::ranges::transform(
        out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The prefixes a report leaves out inside a block of a group: under a
// 尿常规 heading "白细胞" and "WBC" are the urine's (尿白细胞, U-WBC).
struct GroupPrefixes {
    std::string_view group;
    std::array<std::string_view, 2> prefixes;
};
constexpr std::array<GroupPrefixes, 1> kGroupPrefixes = {{{"尿常规", {"尿", "u-"}}}};

// Headings that name a group without its catalogue name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kGroupHeadings = {
    {{"尿液分析", "尿常规"}, {"尿液常规", "尿常规"}, {"血细胞分析", "血常规"}}};

// The catalogue's tests by every name a report prints: Chinese names (and
// other names not in ASCII) apart from abbreviations (and other ASCII
// names), each folded to lower case, each with the tests that have it in
// catalogue order.
class TestNames {
public:
    explicit TestNames(const LabCatalogue& catalogue) {
        for (const LabTest& test : catalogue.tests) {
            add(test.name, test);
            add(test.abbreviation, test);
            for (const std::string& alias : test.aliases) {
                add(alias, test);
            }
        }
    }

    // The test named by the tokens before the value: a Chinese name among
    // them wins over an abbreviation. Inside a block of `group` (maybe ""),
    // a test of that group wins, also under the name without the group's
    // prefix; else the first test in the catalogue with the name.
    std::optional<std::string> find(const std::vector<std::string_view>& tokens,
                                    std::string_view group) const {
        const std::vector<std::string> candidates = candidates_of(tokens);
        for (const bool ascii : {false, true}) {
            if (!group.empty()) {
                for (const std::string& candidate : candidates) {
                    if (is_ascii(candidate) != ascii) {
                        continue;
                    }
                    if (auto key = in_group(folded(candidate), group)) {
                        return key;
                    }
                    for (const std::string_view prefix : prefixes_of(group)) {
                        if (!prefix.empty() && is_ascii(prefix) == ascii) {
                            if (auto key = in_group(std::string(prefix) + folded(candidate), group)) {
                                return key;
                            }
                        }
                    }
                }
            }
            for (const std::string& candidate : candidates) {
                if (is_ascii(candidate) != ascii) {
                    continue;
                }
                const auto& names = ascii ? by_abbreviation_ : by_name_;
                if (const auto found = names.find(folded(candidate)); found != names.end()) {
                    return found->second.front()->key;
                }
            }
        }
        return std::nullopt;
    }

private:
    static std::vector<std::string> candidates_of(const std::vector<std::string_view>& tokens) {
        std::vector<std::string> candidates;
        std::string joined;
        for (const std::string_view token : tokens) {
            joined += token;
        }
        candidates.push_back(joined);
        for (const std::string_view token : tokens) {
            candidates.emplace_back(token);
            // "谷丙转氨酶(ALT)" -> "谷丙转氨酶", "ALT"
            std::string piece;
            for (const char c : token) {
                if (c == '(' || c == ')' || c == '[' || c == ']') {
                    if (!piece.empty()) {
                        candidates.push_back(piece);
                    }
                    piece.clear();
                } else {
                    piece += c;
                }
            }
            if (!piece.empty() && piece != token) {
                candidates.push_back(piece);
            }
        }
        return candidates;
    }

    static std::span<const std::string_view> prefixes_of(std::string_view group) {
        const auto found = std::ranges::find(kGroupPrefixes, group, &GroupPrefixes::group);
        return found == kGroupPrefixes.end() ? std::span<const std::string_view>() : found->prefixes;
    }

    // The first test of `group` named `name` (folded), if any.
    std::optional<std::string> in_group(const std::string& name, std::string_view group) const {
        const auto& names = is_ascii(name) ? by_abbreviation_ : by_name_;
        const auto found = names.find(name);
        if (found == names.end()) {
            return std::nullopt;
        }
        const auto test = std::ranges::find(found->second, group, &LabTest::group);
        return test == found->second.end() ? std::nullopt : std::optional((*test)->key);
    }

    void add(std::string_view name, const LabTest& test) {
        auto& names = is_ascii(name) ? by_abbreviation_ : by_name_;
        auto& tests = names[folded(name)];
        if (std::ranges::find(tests, &test) == tests.end()) {
            tests.push_back(&test);
        }
    }

    std::unordered_map<std::string, std::vector<const LabTest*>> by_name_;
    std::unordered_map<std::string, std::vector<const LabTest*>> by_abbreviation_;
};

// The group a heading line or a panel's title names ("尿常规", "尿液分析"),
// or "" when it names none.
std::string group_named_by(std::string_view text, const LabCatalogue& catalogue) {
    const std::string line = normalized_report_text(text);
    for (const auto& [heading, group] : kGroupHeadings) {
        if (line.find(heading) != std::string::npos) {
            return std::string(group);
        }
    }
    for (const std::string& group : catalogue.groups) {
        if (line.find(group) != std::string::npos) {
            return group;
        }
    }
    return {};
}

constexpr std::array<std::string_view, 8> kOtherQualitativeWords = {
    "±", "+-", "可疑", "微量", "正常", "弱阳性(±)", "阴性(-)", "阳性(+)"};

bool is_qualitative(std::string_view token) {
    return is_positive_result(token) || is_negative_result(token) ||
           std::ranges::find(kOtherQualitativeWords, token) != kOtherQualitativeWords.end();
}

// A flag printed on its own: "↑", "H", "偏高" and their opposites.
std::string flag_word(std::string_view token) {
    constexpr std::array<std::string_view, 6> kHigh = {"↑", "↑↑", "H", "HH", "高", "偏高"};
    constexpr std::array<std::string_view, 6> kLow = {"↓", "↓↓", "L", "LL", "低", "偏低"};
    if (std::ranges::find(kHigh, token) != kHigh.end()) {
        return "high";
    }
    if (std::ranges::find(kLow, token) != kLow.end()) {
        return "low";
    }
    return {};
}

// The comparator a value or range starts with ("<", "<=", "≤", ">", ">=", "≥"), if any.
std::size_t comparator_length(std::string_view token) {
    for (const std::string_view comparator : {"<=", ">=", "≤", "≥", "<", ">"}) {
        if (token.starts_with(comparator)) {
            return comparator.size();
        }
    }
    return 0;
}

// A value token: a number, maybe after a comparator and before a stuck
// flag; or a qualitative word. Gives the value and the stuck flag.
struct Value {
    std::string text;
    std::string flag;
};

std::optional<Value> value_of(std::string_view token) {
    if (is_qualitative(token)) {
        return Value{std::string(token), {}};
    }
    std::string flag;
    std::string_view number = token;
    for (const auto& [suffix, word] :
         {std::pair{"↑", "high"}, std::pair{"↓", "low"}, std::pair{"H", "high"}, std::pair{"L", "low"}}) {
        if (number.size() > std::string_view(suffix).size() && number.ends_with(suffix)) {
            number.remove_suffix(std::string_view(suffix).size());
            flag = word;
            break;
        }
    }
    const std::size_t comparator = comparator_length(number);
    if (!plain_number(number.substr(comparator))) {
        return std::nullopt;
    }
    return Value{std::string(number), flag};
}

bool is_unit(std::string_view token);

// A value printed stuck to its unit ("5.8mmol/L", "<0.5U/L", "98g/L",
// "6.2×10^9/L"): the value and the unit, when the token is such. The unit
// starts with a letter, "%", "μ" or "×" ("10^9/L" alone is a unit, no value).
std::optional<std::pair<Value, std::string_view>> value_with_unit(std::string_view token) {
    const std::size_t digits = comparator_length(token);
    std::size_t end = digits;
    while (end < token.size() && ((token[end] >= '0' && token[end] <= '9') || token[end] == '.')) {
        ++end;
    }
    if (end == digits || end == token.size()) {
        return std::nullopt;
    }
    const std::string_view unit = token.substr(end);
    const char first = unit.front();
    const bool starts_as_unit = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                                first == '%' || unit.starts_with("μ") || unit.starts_with("×");
    if (!starts_as_unit || !is_unit(unit)) {
        return std::nullopt;
    }
    std::optional<Value> value = value_of(token.substr(0, end));
    if (!value) {
        return std::nullopt;
    }
    return std::pair{std::move(*value), unit};
}

std::string_view unbracketed(std::string_view token) {
    if (token.size() >= 2 &&
        ((token.front() == '(' && token.back() == ')') || (token.front() == '[' && token.back() == ']'))) {
        return token.substr(1, token.size() - 2);
    }
    return token;
}

bool is_range(std::string_view token) {
    token = unbracketed(token);
    if (is_negative_result(token)) {
        return true;
    }
    if (const std::size_t comparator = comparator_length(token); comparator > 0) {
        return plain_number(token.substr(comparator)).has_value();
    }
    const std::size_t dash = token.find('-');
    return dash != std::string_view::npos && plain_number(token.substr(0, dash)) &&
           plain_number(token.substr(dash + 1));
}

bool is_unit(std::string_view token) {
    if (!is_ascii(token)) {
        return token.find("μ") != std::string_view::npos || token.find("×") != std::string_view::npos ||
               token == "秒" || token.find("²") != std::string_view::npos;
    }
    return std::ranges::any_of(token, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%' || c == '/' || c == '^';
    });
}

std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            tokens.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return tokens;
}

bool is_row_number(std::string_view token) {
    while (!token.empty() && (token.back() == '.' || token.ends_with("、"))) {
        token.remove_suffix(token.back() == '.' ? 1 : std::string_view("、").size());
    }
    return !token.empty() && token.size() <= 3 &&
           std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; });
}

const LabTest* test_by_key(const LabCatalogue& catalogue, const std::string& key) {
    const auto found = std::ranges::find(catalogue.tests, key, &LabTest::key);
    return found == catalogue.tests.end() ? nullptr : &*found;
}

// A unit as compared: ASCII letters in lower case, without spaces, a
// leading multiplication sign or "u" for μ ("×10^9/L" = "10^9/l", "umol/L"
// = "μmol/L").
std::string unit_key(std::string_view unit) {
    std::string key;
    for (const char c : folded(unit)) {
        if (c != ' ') {
            key += c;
        }
    }
    for (const std::string_view sign : {"×", "x", "*"}) {
        if (key.starts_with(sign)) {
            key.erase(0, sign.size());
            break;
        }
    }
    if (key.size() > 1 && key[0] == 'u' && key[1] >= 'a' && key[1] <= 'z') {
        key.replace(0, 1, "μ");
    }
    return key;
}

// `value` printed in `unit`, as a text in the test's own unit, to compare
// with its default range: as printed in that unit, with no unit or when it
// is no number (阳性, "<0.5"); converted by the test's factor for another
// unit it lists; nothing for a unit it does not list.
std::optional<std::string> in_canonical_unit(const LabTest& test, const std::string& value,
                                             const std::string& unit) {
    const std::optional<double> number = plain_number(value);
    if (!number || unit.empty() || unit_key(unit) == unit_key(test.unit)) {
        return value;
    }
    for (const LabUnit& other : test.units) {
        if (unit_key(other.unit) == unit_key(unit) && other.amount && other.canonical_amount) {
            char text[64];
            const auto written =
                std::to_chars(std::begin(text), std::end(text),
                              *number * *other.canonical_amount / *other.amount, std::chars_format::fixed, 6);
            return std::string(std::begin(text), written.ptr);
        }
    }
    return std::nullopt;
}

std::optional<ParsedLabResult> parse_line(std::string_view pasted, const LabCatalogue& catalogue,
                                          const TestNames& names, std::string_view group) {
    std::string line = normalized_report_text(pasted);
    // "白细胞计数(WBC): 6.5": the colon separates like a space.
    std::ranges::replace(line, ':', ' ');
    std::vector<std::string_view> tokens = tokens_of(line);
    if (tokens.size() > 2 && is_row_number(tokens.front())) {
        tokens.erase(tokens.begin());
    }
    // The first token after the name that reads as a value, maybe stuck to its unit.
    std::size_t value_at = 1;
    std::optional<Value> found;
    std::string_view stuck_unit;
    for (; value_at < tokens.size(); ++value_at) {
        found = value_of(tokens[value_at]);
        if (found) {
            break;
        }
        if (auto stuck = value_with_unit(tokens[value_at])) {
            found = std::move(stuck->first);
            stuck_unit = stuck->second;
            break;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const std::optional<std::string> key = names.find(
        std::vector<std::string_view>(tokens.begin(), tokens.begin() + static_cast<long>(value_at)), group);
    if (!key) {
        return std::nullopt;
    }
    const Value value = *found;
    ParsedLabResult result{std::string(pasted), *key, value.text, std::string(stuck_unit), "", value.flag};
    for (std::size_t index = value_at + 1; index < tokens.size(); ++index) {
        const std::string_view token = tokens[index];
        if (const std::string flag = flag_word(token); !flag.empty()) {
            result.flag = result.flag.empty() ? flag : result.flag;
        } else if (result.range_text.empty() && is_range(token)) {
            result.range_text = std::string(unbracketed(token));
        } else if (result.unit.empty() && is_unit(token)) {
            result.unit = std::string(token);
        }
    }
    if (result.flag.empty()) {
        const LabTest* test = test_by_key(catalogue, *key);
        if (!result.range_text.empty() || test == nullptr) {
            result.flag = lab_flag(result.value, result.range_text);
        } else if (const auto value = in_canonical_unit(*test, result.value, result.unit)) {
            result.flag = lab_flag(*value, test->range_text);
        }
    }
    return result;
}

}  // namespace

std::vector<ParsedLabResult> parse_lab_text(std::string_view text, const LabCatalogue& catalogue,
                                            std::string_view title) {
    const TestNames names(catalogue);
    std::string group = group_named_by(title, catalogue);
    std::vector<ParsedLabResult> results;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (auto result = parse_line(line, catalogue, names, group)) {
            results.push_back(std::move(*result));
        } else if (std::string heading = group_named_by(line, catalogue); !heading.empty()) {
            group = std::move(heading);
        }
        start = end + 1;
    }
    return results;
}

}  // namespace kinfolio::labs
