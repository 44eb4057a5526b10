#pragma once

#include <optional>
#include <string>
#include <vector>

#include "labs/lab_catalogue.h"
#include "models/records.h"

namespace kinfolio::labs {

// The group an added test may go under besides the catalogue's own.
inline constexpr std::string_view kOtherGroup = "其他";

// `shipped` with the family's tests after its own, each as a catalogue test
// marked `added` whose key is its name (what a panel's result names it by),
// its default range's ends read from its range text; `added_tests` holds
// them as stored. A stored test whose name or abbreviation the shipped
// catalogue already has (possible only for a test stored before the
// catalogue gained it) is left out of `tests`: a shipped test is never
// shadowed.
LabCatalogue with_added_tests(LabCatalogue shipped, std::vector<AddedLabTest> added);

// Why `candidate` cannot be stored beside the tests `stored` (its own
// stored row, the one with its id, is not counted), in Chinese; nothing
// when it can. Refused: a name or abbreviation that is a shipped test's
// key, name, other name or abbreviation, or another added test's name or
// abbreviation (letters compared without case); a group that is neither
// one of the catalogue's nor "其他"; other units without a unit to convert
// to, a unit without positive amounts, a unit twice (the test's own unit
// included); a default range that is not "a-b", "<b", ">a" (or ≤ ≥) or 阴性.
std::optional<std::string> added_test_refusal(const LabCatalogue& shipped,
                                              const std::vector<AddedLabTest>& stored,
                                              const AddedLabTest& candidate);

}  // namespace kinfolio::labs
