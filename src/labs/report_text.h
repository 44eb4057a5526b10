#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::labs {

// A line of a lab report as its readers here expect it: full-width letters,
// digits and signs (５．８, （ALT）, ＜) as their ASCII forms, the
// ideographic space, tabs and 、 as spaces, the micro sign as μ, and the
// dashes and waves printed between two numbers (－ — – 〜 ～ 至) as "-".
// Other text is kept.
std::string normalized_report_text(std::string_view text);

// The number a text is exactly ("5.8", "0.04", "12"), or nothing ("<0.5",
// "5.8↑", "阴性", "1e3").
std::optional<double> plain_number(std::string_view text);

}  // namespace kinfolio::labs
