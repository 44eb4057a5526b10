#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "labs/lab_catalogue.h"
#include "models/record_fields.h"

namespace kinfolio::labs {

// A result read from one line of text pasted from a report: the fields of a
// panel's result, and the line it came from (as pasted).
struct ParsedLabResult {
    std::string line;
    std::string test;
    std::string value;
    std::string unit;
    std::string range_text;
    std::string flag;

    bool operator==(const ParsedLabResult&) const = default;
};

// The results the lines of `text` hold, in line order. A line is read as a
// result when it holds, in this order, a test's name (its Chinese name, one
// of its other names, or its abbreviation, alone or both, "谷丙转氨酶(ALT)"
// included), then a value (a number, maybe with a comparator "<0.5" or a
// flag "5.8↑" stuck to it, or a qualitative word: 阴性, 阳性, +, ++ ...),
// then in any order a unit, a range and a flag (↑ ↓ H L). A leading row
// number ("1", "01.", "3、") is skipped. Lines naming no test of the
// catalogue, or without a value after the name, give nothing. Full-width
// forms are read as their ASCII ones (normalized_report_text) and the
// value, unit and range are given in that form. The flag is the printed one,
// else computed (lab_flag) from the printed range, else from the test's
// default range, against the value in the test's own unit (converted by the
// test's factor when printed in another unit it lists; none for a unit it
// does not list).
//
// A name several tests share ("白细胞 WBC" is the blood's and, on a urine
// report, the urine's) is read by the block it stands in: a line giving no
// result that names a group ("尿常规", "尿液分析", "血常规", "肝功能" ...)
// starts a block of that group, and `title` (a panel's, maybe "") names the
// group of the lines before any such heading. Inside a block a test of its
// group wins, also under its name without the group's prefix (尿白细胞 as
// "白细胞", U-WBC as "WBC"); elsewhere the first test in the catalogue with
// the name.
std::vector<ParsedLabResult> parse_lab_text(std::string_view text, const LabCatalogue& catalogue,
                                            std::string_view title = {});

}  // namespace kinfolio::labs

namespace kinfolio {

template <>
struct Description<labs::ParsedLabResult> {
    static constexpr std::string_view name = "ParsedLabResult";
    static constexpr auto fields = std::make_tuple(
        field("line", &labs::ParsedLabResult::line), field("test", &labs::ParsedLabResult::test),
        field("value", &labs::ParsedLabResult::value), field("unit", &labs::ParsedLabResult::unit),
        field("range_text", &labs::ParsedLabResult::range_text),
        field("flag", &labs::ParsedLabResult::flag, Written::Always, Presence::Required, rules::kLabFlags));
};

}  // namespace kinfolio
