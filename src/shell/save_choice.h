#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kinfolio::shell {

// Where a file the page saves (a download, a PDF) goes: the path the user
// chose in the save dialog, or nowhere when the dialog was cancelled.
// `may_replace` says the user agreed to replace an existing file there (the
// dialog asks first); otherwise the file is never written over one.
struct SaveChoice {
    enum class Kind { Chosen, Cancelled };
    Kind kind = Kind::Cancelled;
    std::filesystem::path path;
    bool may_replace = false;
};

// The environment variable that, in the test-only executable alone, names
// a file answering the save dialog in its place (read_test_save_choice); the
// product executable always shows the dialog.
inline constexpr const char* kTestSaveChoiceVariable = "KINFOLIO_TEST_SAVE_CHOICE";

// Reads that file's text (white space around it ignored) as the dialog's
// answer for a file suggested as `name`: "cancel" cancels; an absolute path
// ending in "/" is a folder the file goes into under `name`, never over
// another file; any other absolute path is the file itself, replacing one
// that is there (as after the dialog's question). Anything else is refused
// with a reason.
std::expected<SaveChoice, std::string> read_test_save_choice(std::string_view text, std::string_view name);

}  // namespace kinfolio::shell
