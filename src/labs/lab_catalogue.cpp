/*
 * Reads the laboratory catalogue from JSON text into typed records, stopping at the first entry
 * that breaks its rules. The small field readers turn a missing or mistyped field into an empty
 * value, and the checks after them decide which empty values are errors. Tests are read before
 * templates, because each template key is checked against the keys gathered from the tests.
 */
#include "labs/lab_catalogue.h"

#include <unordered_set>

#include <nlohmann/json.hpp>

namespace kinfolio::labs {
namespace {

using Json = nlohmann::json;

// Returning the bare unexpected lets one helper serve functions with different Result types.
std::unexpected<AppError> bad(const std::string& where, const std::string& what) {
    return fail(AppError::internal("化验项目目录有误: " + where + ": " + what));
}

std::string text_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Absence stays distinct from zero: a range_low of 0 is a real end, a missing one is no end.
std::optional<double> number_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

std::vector<std::string> texts_at(const Json& object, const char* key) {
    std::vector<std::string> texts;
    const auto found = object.find(key);
    if (found != object.end() && found->is_array()) {
        for (const Json& element : *found) {
            if (element.is_string()) {
                texts.push_back(element.get<std::string>());
            }
        }
    }
    return texts;
}

Result<LabTest> read_test(const Json& value) {
    // This must come first: value(), used below for qualitative, throws on JSON that is not an
    // object.
    if (!value.is_object()) {
        return bad("tests", "每项须为对象");
    }
    LabTest test;
    test.key = text_at(value, "key");
    test.abbreviation = text_at(value, "abbreviation");
    test.name = text_at(value, "name");
    test.group = text_at(value, "group");
    test.unit = text_at(value, "unit");
    test.range_low = number_at(value, "range_low");
    test.range_high = number_at(value, "range_high");
    test.range_text = text_at(value, "range_text");
    test.range_note = text_at(value, "range_note");
    test.loinc = text_at(value, "loinc");
    test.aliases = texts_at(value, "aliases");
    test.qualitative = value.value("qualitative", false);
    if (test.key.empty() || test.name.empty() || test.abbreviation.empty() || test.group.empty()) {
        return bad(test.key, "缺少 key、name、abbreviation 或 group");
    }
    if (const auto units = value.find("units"); units != value.end() && units->is_array()) {
        for (const Json& unit : *units) {
            LabUnit read{text_at(unit, "unit"), number_at(unit, "amount"),
                         number_at(unit, "canonical_amount"), text_at(unit, "basis")};
            // An entry that is not an object reads as an empty name and absent amounts, so it is
            // refused here too. The presence checks must precede the dereferences.
            if (read.unit.empty() || !read.amount || !read.canonical_amount || *read.amount <= 0 ||
                *read.canonical_amount <= 0) {
                return bad(test.key, "单位“" + read.unit + "”须有正的 amount 与 canonical_amount");
            }
            test.units.push_back(std::move(read));
        }
    }
    return test;
}

}  // namespace

Result<LabCatalogue> read_lab_catalogue(std::string_view text) {
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // fails the check below. There contains() has to precede operator[], which on a const object
    // requires the key to exist.
    const Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object() || !document.contains("tests") || !document["tests"].is_array()) {
        return bad("文件", "须为含 tests 数组的 JSON 对象");
    }
    LabCatalogue catalogue;
    catalogue.groups = texts_at(document, "groups");
    std::unordered_set<std::string> keys;
    for (const Json& value : document["tests"]) {
        // Returns read_test's error at once, so no partly read catalogue reaches the caller.
        KF_TRY_ASSIGN(LabTest test, read_test(value));
        if (!keys.insert(test.key).second) {
            return bad(test.key, "key 重复");
        }
        catalogue.tests.push_back(std::move(test));
    }
    if (const auto templates = document.find("templates");
        templates != document.end() && templates->is_array()) {
        for (const Json& value : *templates) {
            LabTemplate panel{text_at(value, "title"), texts_at(value, "tests")};
            for (const std::string& key : panel.tests) {
                if (!keys.contains(key)) {
                    return bad(panel.title, "模板中的“" + key + "”不在目录中");
                }
            }
            catalogue.templates.push_back(std::move(panel));
        }
    }
    return catalogue;
}

// Parses the compiled-in text anew on each call; no result is kept between calls.
Result<LabCatalogue> lab_catalogue() {
    return read_lab_catalogue(lab_catalogue_text());
}

}  // namespace kinfolio::labs
