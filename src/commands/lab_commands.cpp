/*
 * Serves the lab catalogue as the shipped tests joined with those stored in the database, and
 * reads pasted text against that joined catalogue. Adding and updating pass through one check
 * before the database is written. Nothing is cached here: each call reads the stored tests again,
 * so a change shows in the next one.
 */
#include "commands/lab_commands.h"

#include <algorithm>

#include "labs/added_tests.h"

namespace kinfolio::commands {
namespace {

// `command` goes into the argument error, so the refusal names the command that was called.
Result<void> check_test(AppState& state, std::string_view command, const AddedLabTest& test) {
    KF_TRY_ASSIGN(const labs::LabCatalogue shipped, labs::lab_catalogue());
    KF_TRY_ASSIGN(const std::vector<AddedLabTest> stored, state.database->get_lab_tests());
    if (auto refusal = labs::added_test_refusal(shipped, stored, test)) {
        return fail(AppError::argument(command, "test", std::move(*refusal)));
    }
    return {};
}

}  // namespace

Result<labs::LabCatalogue> get_lab_catalogue(AppState& state) {
    KF_TRY_ASSIGN(labs::LabCatalogue shipped, labs::lab_catalogue());
    KF_TRY_ASSIGN(std::vector<AddedLabTest> added, state.database->get_lab_tests());
    return labs::with_added_tests(std::move(shipped), std::move(added));
}

Result<void> add_lab_test(AppState& state, const AddedLabTest& test) {
    KF_TRY(check_test(state, "add_lab_test", test));
    return state.database->add_lab_test(test);
}

Result<void> update_lab_test(AppState& state, const AddedLabTest& test) {
    KF_TRY(check_test(state, "update_lab_test", test));
    // Two outcomes are kept apart: a database error returns at once, while false means no stored
    // test had the id and becomes an argument error.
    KF_TRY_ASSIGN(const bool found, state.database->update_lab_test(test));
    if (!found) {
        return fail(AppError::argument("update_lab_test", "test", "检验项目“" + test.id + "”不存在"));
    }
    return {};
}

// An unknown id is an ordinary false here, not an error as in update_lab_test.
Result<bool> delete_lab_test(AppState& state, const std::string& id) {
    return state.database->delete_lab_test(id);
}

Result<std::vector<labs::ParsedLabResult>> parse_lab_text(AppState& state, std::string_view text,
                                                          std::string_view title) {
    KF_TRY_ASSIGN(const labs::LabCatalogue catalogue, get_lab_catalogue(state));
    return labs::parse_lab_text(text, catalogue, title);
}

}  // namespace kinfolio::commands
