#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::labs {

// Whether a qualitative result (阳性, +, ++, 1+, 弱阳性) is positive, or
// negative (阴性, -, 阴性(-)); a trace (±) and any other text are neither.
bool is_positive_result(std::string_view value);
bool is_negative_result(std::string_view value);

// The flag a result earns against a printed range, when the report prints
// none: "high" above it, "low" below it, "" within it or when either text
// cannot be read as a number and a range. Ranges read: "3.5-9.5" (both ends
// within), "<5.2" (5.2 is above), "≤5.2" / "<=5.2", ">1.0" (1.0 is below),
// "≥90" / ">=90", each maybe in brackets. A value printed with a comparator
// ("<2.8", "≤2.8", ">1000", "≥1000") earns a flag only when every value it
// allows is outside the range ("<2.8" against 3.9-6.1 is "low"; "<0.5"
// against 0-5 earns none). A positive qualitative result against a
// negative range ("阴性") is "high".
std::string lab_flag(std::string_view value, std::string_view range_text);

// The numbers a range text of the forms lab_flag reads names as its ends:
// "3.5-9.5" both, "<5.2" the high one, ">1.0" the low one; nothing when the
// text is not such a range.
struct RangeEnds {
    std::optional<double> low;
    std::optional<double> high;
};
std::optional<RangeEnds> range_ends(std::string_view range_text);

}  // namespace kinfolio::labs
