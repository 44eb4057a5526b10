#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "labs/lab_catalogue.h"

namespace kinfolio::labs {

// The words a search finds a lab result by, given the test as the result
// names it (a catalogue key such as "tc", or a name or other name the
// catalogue holds such as "总胆固醇"): the test's name, abbreviation and
// other names, one line ("总胆固醇 TC（胆固醇、血清总胆固醇…）"); "" for a
// test the catalogue does not hold.
using TestSearchWords = std::function<std::string(std::string_view test)>;
TestSearchWords test_search_words(const LabCatalogue& catalogue);

// The same over the compiled-in catalogue; a catalogue that cannot be read
// gives no words (each result is then found by its test as written).
TestSearchWords test_search_words();

}  // namespace kinfolio::labs
