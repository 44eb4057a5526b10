/*
 * Merges the tests a family added into the shipped laboratory catalogue, and decides whether a new
 * or edited one may be stored. Both public functions look names up in the same index of folded
 * shipped names, so a name refused here as a shipped one is also one that merging would leave out.
 * Nothing is written to storage: a refusal comes back as Chinese text, the merged catalogue as a
 * value.
 */
#include "labs/added_tests.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "labs/lab_flag.h"
#include "labs/report_text.h"

namespace kinfolio::labs {
namespace {

// Full-width letters and signs as their ASCII forms (as an input method in
// full-width mode types them: ＨＣＹ), ASCII letters in lower case; other
// text kept.
std::string folded(std::string_view text) {
    // Normalizing comes first: ＨＣＹ becomes HCY, which the next step lowers to hcy. The other way
    // round, the full-width letters would miss the A to Z test and stay upper case.
    std::string out = normalized_report_text(text);
    std::ranges::transform(
        out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

std::string quoted(std::string_view text) {
    return "“" + std::string(text) + "”";
}

// Every name the shipped catalogue knows a test by, folded, with that
// test's Chinese name.
std::unordered_map<std::string, std::string> shipped_names(const LabCatalogue& shipped) {
    std::unordered_map<std::string, std::string> names;
    for (const LabTest& test : shipped.tests) {
        // The catalogue passed in may already hold merged family tests; counting them would make
        // such a test clash with its own name.
        if (test.added) {
            continue;
        }
        // emplace keeps the first entry, so a name shared by two tests reports the one listed
        // earlier.
        names.emplace(folded(test.key), test.name);
        names.emplace(folded(test.name), test.name);
        names.emplace(folded(test.abbreviation), test.name);
        for (const std::string& alias : test.aliases) {
            names.emplace(folded(alias), test.name);
        }
    }
    return names;
}

LabTest as_catalogue_test(const AddedLabTest& added) {
    LabTest test;
    test.key = added.name;
    // Read in pasted lines as the reports print it, in ASCII.
    test.abbreviation = normalized_report_text(added.abbreviation);
    test.name = added.name;
    test.group = added.group_name;
    test.unit = added.unit;
    test.range_text = added.range_text;
    // When no ends can be read, both stay absent and range_text alone carries the range.
    if (const auto ends = range_ends(added.range_text)) {
        test.range_low = ends->low;
        test.range_high = ends->high;
    }
    for (const LabTestUnit& unit : added.units) {
        test.units.push_back(LabUnit{unit.unit, unit.amount, unit.canonical_amount, ""});
    }
    test.added = true;
    return test;
}

std::optional<std::string> units_refusal(const AddedLabTest& candidate) {
    if (!candidate.units.empty() && candidate.unit.empty()) {
        return "填写其他单位前须先填写标准单位";
    }
    // Starting with the test's own unit makes repeating it a duplicate. Units are compared
    // exactly, so mg/dL and mg/dl count as two.
    std::unordered_set<std::string> seen{candidate.unit};
    for (const LabTestUnit& unit : candidate.units) {
        if (unit.unit.empty()) {
            return "其他单位须填写单位名称";
        }
        if (!unit.amount || !unit.canonical_amount || *unit.amount <= 0 || *unit.canonical_amount <= 0) {
            return "单位" + quoted(unit.unit) + "的换算须为两个正数";
        }
        if (!seen.insert(unit.unit).second) {
            return "单位" + quoted(unit.unit) + "重复";
        }
    }
    return std::nullopt;
}

}  // namespace

LabCatalogue with_added_tests(LabCatalogue shipped, std::vector<AddedLabTest> added) {
    const auto names = shipped_names(shipped);
    for (const AddedLabTest& test : added) {
        // The abbreviation is optional, so an empty one is not looked up.
        if (names.contains(folded(test.name)) ||
            (!test.abbreviation.empty() && names.contains(folded(test.abbreviation)))) {
            continue;
        }
        shipped.tests.push_back(as_catalogue_test(test));
    }
    // Moved only after the loop, which still reads it. The whole list goes in, so a test skipped
    // above remains available for editing.
    shipped.added_tests = std::move(added);
    return shipped;
}

std::optional<std::string> added_test_refusal(const LabCatalogue& shipped,
                                              const std::vector<AddedLabTest>& stored,
                                              const AddedLabTest& candidate) {
    const auto names = shipped_names(shipped);
    if (const auto found = names.find(folded(candidate.name)); found != names.end()) {
        return "名称" + quoted(candidate.name) + "已是目录中的检验项目" + quoted(found->second) +
               "，请直接选用";
    }
    if (!candidate.abbreviation.empty()) {
        if (const auto found = names.find(folded(candidate.abbreviation)); found != names.end()) {
            return "缩写" + quoted(candidate.abbreviation) + "已是目录中检验项目" + quoted(found->second) +
                   "的名称或缩写";
        }
    }
    for (const AddedLabTest& other : stored) {
        if (other.id == candidate.id) {
            continue;
        }
        // Each of the candidate's two names is held against both of the other's, so an
        // abbreviation HCY is refused when another test is named hcy.
        for (const std::string* mine : {&candidate.name, &candidate.abbreviation}) {
            if (mine->empty()) {
                continue;
            }
            if (folded(*mine) == folded(other.name) ||
                (!other.abbreviation.empty() && folded(*mine) == folded(other.abbreviation))) {
                return "已添加的检验项目" + quoted(other.name) + "已用了" + quoted(*mine);
            }
        }
    }
    // kOtherGroup is accepted even when the catalogue does not list it; group names are compared
    // exactly, without folding.
    if (candidate.group_name != kOtherGroup &&
        std::ranges::find(shipped.groups, candidate.group_name) == shipped.groups.end()) {
        return "分组须为目录中的分组或" + quoted(kOtherGroup);
    }
    if (auto refusal = units_refusal(candidate)) {
        return refusal;
    }
    if (!candidate.range_text.empty() && !range_ends(candidate.range_text) &&
        !is_negative_result(candidate.range_text)) {
        return "默认参考范围须写成“3.5-5.5”“<5.2”“>1.0”或“阴性”";
    }
    return std::nullopt;
}

}  // namespace kinfolio::labs
