/*
 * Builds a line of names for every test in the catalogue and files it under the test's key, name
 * and aliases; the function handed back looks a word up there by exact match. The overload without
 * a catalogue passes the compiled-in one to the other.
 */
#include "labs/test_search_words.h"

#include <map>
#include <memory>
#include <utility>

namespace kinfolio::labs {

TestSearchWords test_search_words(const LabCatalogue& catalogue) {
    // Shared, so copies of the returned std::function use one map; std::less<> lets it be searched
    // by string_view without making a string.
    auto words = std::make_shared<std::map<std::string, std::string, std::less<>>>();
    for (const LabTest& test : catalogue.tests) {
        std::string line = test.name + " " + test.abbreviation;
        for (std::size_t i = 0; i < test.aliases.size(); ++i) {
            line += (i == 0 ? "（" : "、") + test.aliases[i];
        }
        if (!test.aliases.empty()) {
            line += "）";
        }
        // emplace keeps an existing entry, so a word that two tests share stays with the earlier
        // test.
        words->emplace(test.key, line);
        words->emplace(test.name, line);
        for (const std::string& alias : test.aliases) {
            words->emplace(alias, line);
        }
    }
    return [words = std::move(words)](std::string_view test) {
        const auto found = words->find(test);
        return found == words->end() ? std::string() : found->second;
    };
}

TestSearchWords test_search_words() {
    const auto catalogue = lab_catalogue();
    if (!catalogue) {
        return [](std::string_view) { return std::string(); };
    }
    return test_search_words(*catalogue);
}

}  // namespace kinfolio::labs
