#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "errors/app_error.h"
#include "models/record_fields.h"

namespace kinfolio::labs {

// Another unit a report may print a test in: `amount` of it equal
// `canonical_amount` of the test's canonical unit (1 mg/dL = 88.4 μmol/L of
// creatinine; 1 mmol/L = 18.016 mg/dL of glucose); `basis` says where the
// factor comes from (the molar mass it is derived from).
struct LabUnit {
    std::string unit;
    std::optional<double> amount;
    std::optional<double> canonical_amount;
    std::string basis;

    bool operator==(const LabUnit&) const = default;
};

// One test of the catalogue. `key` is what a panel's result names it by;
// `range_low`/`range_high` (either may be absent) and `range_text` are a
// typical adult range, a default only: the range printed on a report wins.
// `qualitative` tests are read as text (阴性, +, ++). `loinc` is "" where no
// code is given. `added` marks a test the family added (labs/added_tests.h),
// whose key is its name; the file's tests are not.
struct LabTest {
    std::string key;
    std::string abbreviation;
    std::string name;
    std::string group;
    std::string unit;
    std::optional<double> range_low;
    std::optional<double> range_high;
    std::string range_text;
    std::string range_note;
    std::string loinc;
    std::vector<std::string> aliases;
    bool qualitative = false;
    std::vector<LabUnit> units;
    bool added = false;

    bool operator==(const LabTest&) const = default;
};

// A panel a report commonly prints (血脂四项): its title and its tests' keys.
struct LabTemplate {
    std::string title;
    std::vector<std::string> tests;

    bool operator==(const LabTemplate&) const = default;
};

// The groups, templates and tests of the file; with the family's own tests
// (labs/added_tests.h) after them in `tests`, and as stored, for editing, in
// `added_tests`.
struct LabCatalogue {
    std::vector<std::string> groups;
    std::vector<LabTemplate> templates;
    std::vector<LabTest> tests;
    std::vector<AddedLabTest> added_tests;

    bool operator==(const LabCatalogue&) const = default;
};

// The catalogue file (lab_catalogue.json) as compiled into the program.
std::string_view lab_catalogue_text();

// The catalogue read from a text of the file's form; Internal, naming the
// test, when the text is not of that form (a unit without its amounts, a
// key twice, a template naming a test that is not there).
Result<LabCatalogue> read_lab_catalogue(std::string_view text);

// The compiled-in catalogue.
Result<LabCatalogue> lab_catalogue();

}  // namespace kinfolio::labs

namespace kinfolio {

template <>
struct Description<labs::LabUnit> {
    static constexpr std::string_view name = "LabUnit";
    static constexpr auto fields = std::make_tuple(
        field("unit", &labs::LabUnit::unit), field("amount", &labs::LabUnit::amount),
        field("canonical_amount", &labs::LabUnit::canonical_amount), field("basis", &labs::LabUnit::basis));
};

template <>
struct Description<labs::LabTest> {
    static constexpr std::string_view name = "LabTest";
    static constexpr auto fields = std::make_tuple(
        field("key", &labs::LabTest::key), field("abbreviation", &labs::LabTest::abbreviation),
        field("name", &labs::LabTest::name), field("group", &labs::LabTest::group),
        field("unit", &labs::LabTest::unit), field("range_low", &labs::LabTest::range_low),
        field("range_high", &labs::LabTest::range_high), field("range_text", &labs::LabTest::range_text),
        field("range_note", &labs::LabTest::range_note), field("loinc", &labs::LabTest::loinc),
        field("aliases", &labs::LabTest::aliases), field("qualitative", &labs::LabTest::qualitative),
        field("units", &labs::LabTest::units), field("added", &labs::LabTest::added));
};

template <>
struct Description<labs::LabTemplate> {
    static constexpr std::string_view name = "LabTemplate";
    static constexpr auto fields =
        std::make_tuple(field("title", &labs::LabTemplate::title), field("tests", &labs::LabTemplate::tests));
};

template <>
struct Description<labs::LabCatalogue> {
    static constexpr std::string_view name = "LabCatalogue";
    static constexpr auto fields = std::make_tuple(
        field("groups", &labs::LabCatalogue::groups), field("templates", &labs::LabCatalogue::templates),
        field("tests", &labs::LabCatalogue::tests), field("added_tests", &labs::LabCatalogue::added_tests));
};

}  // namespace kinfolio
