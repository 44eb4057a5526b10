/*
 * Turns a line of text into a save dialog's answer, testing in turn for blank text, the cancel
 * word, a folder and a file.
 */
#include "shell/save_choice.h"

namespace kinfolio::shell {

std::expected<SaveChoice, std::string> read_test_save_choice(std::string_view text, std::string_view name) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::unexpected("the save choice is empty");
    }
    // With " /a\n", first is 1 and the last kept index is 2, leaving "/a".
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (text == "cancel") {
        return SaveChoice{SaveChoice::Kind::Cancelled, {}, false};
    }
    if (!text.starts_with('/') || text.find('\0') != std::string_view::npos) {
        return std::unexpected("the save choice is not an absolute path: " + std::string(text));
    }
    // "/tmp/" with the name "a.pdf" gives "/tmp/a.pdf".
    if (text.ends_with('/')) {
        return SaveChoice{SaveChoice::Kind::Chosen, std::filesystem::path(text) / std::string(name), false};
    }
    return SaveChoice{SaveChoice::Kind::Chosen, std::filesystem::path(text), true};
}

}  // namespace kinfolio::shell
