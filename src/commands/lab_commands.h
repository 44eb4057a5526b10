#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.h"
#include "errors/app_error.h"
#include "labs/lab_catalogue.h"
#include "labs/lab_text_parser.h"
#include "models/records.h"

namespace kinfolio::commands {

// The lab catalogue commands: the shipped catalogue with the tests the
// family added. Refusals are AppError::Argument with a Chinese reason
// (labs::added_test_refusal), and nothing is stored then.

// The shipped catalogue with the family's tests (labs::with_added_tests).
Result<labs::LabCatalogue> get_lab_catalogue(AppState& state);

// Stores a test the family adds.
Result<void> add_lab_test(AppState& state, const AddedLabTest& test);
// Saves a stored test's fields (its creation time stays); a new name is
// carried into the panels' results that named the old one.
Result<void> update_lab_test(AppState& state, const AddedLabTest& test);
// Deletes a stored test (false when none had the id); the panels' results
// keep its name as the person's own name.
Result<bool> delete_lab_test(AppState& state, const std::string& id);

// The results read from pasted text against the catalogue with the
// family's tests; `title` (the panel's, maybe "") names the group a block
// without a heading belongs to (labs::parse_lab_text). Stores nothing.
Result<std::vector<labs::ParsedLabResult>> parse_lab_text(AppState& state, std::string_view text,
                                                          std::string_view title);

}  // namespace kinfolio::commands
