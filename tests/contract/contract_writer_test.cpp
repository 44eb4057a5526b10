/*
 * Builds the page's contract text from a hand-made table of three commands and looks for expected
 * lines in it. The first test checks the row written for each command, the second the types, word
 * lists and error texts that do not depend on the table's rows. Both search the text instead of
 * comparing it whole, so the order of its sections is left open.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/reports.h"
#include "commands/arguments.h"
#include "commands/command_table.h"
#include "contract/contract_writer.h"
#include "errors/app_error.h"
#include "models/field_rules.h"

namespace kinfolio::testing {
namespace {

using namespace commands;

// A small table of its own, so each line the writer makes for a row can be named.
std::string small_contract() {
    // The argument descriptors stand in the order of the handler's parameters after AppState&, and
    // Optional pairs with a std::optional parameter. The handlers do nothing, as the tests look
    // only at the text made from the rows.
    const CommandEntry rows[] = {
        make_command("ping", Access::Open, [](AppState&) {}),
        make_command(
            "find", Access::Unlocked,
            [](AppState&, std::string,
               std::optional<crypto::SecretBytes>) -> Result<std::vector<FamilyMember>> { return {}; },
            arguments::Text{"memberId"}, arguments::Optional<arguments::Secret>{"password"}),
        make_command(
            "restore", Access::Unlocked, [](AppState&, RestoreMode) -> Result<RestoreSummary> { return {}; },
            arguments::Mode{"mode"}),
    };
    return contract::contract_text(rows);
}

TEST(ContractWriterTest, EachRowIsItsArgumentsAndItsAnswer) {
    const std::string text = small_contract();
    // The lines include the indent and the closing newline, so a row with an extra argument or
    // another answer does not match. A void handler answers null, a vector of FamilyMember answers
    // FamilyMember[], and Optional puts the question mark after password.
    for (const char* line : {
             "  ping: { args: NoArgs; result: null };\n",
             "  find: { args: { memberId: string; password?: string }; result: FamilyMember[] };\n",
             "  restore: { args: { mode: RestoreMode }; result: RestoreResult };\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "not in\n" << text;
    }
}

TEST(ContractWriterTest, RecordsWordListsAndErrorTextsComeFromTheCoresTables) {
    const std::string text = small_contract();
    const std::string lines[] = {
        // A field that may be left out, its word list (closed), an open list's field, an optional value.
        "  blood_type?: BloodType;\n",
        "  gender: string;\n",
        "  latest_vitals: VitalSign | null;\n",
        "  members: BackupMemberPreview[];\n",
        "  reason: SafetyCopyReason;\n",
        "export const restoreModeValues = [\"replace\", \"merge\"] as const;\n",
        "export type BloodType = (typeof bloodTypeValues)[number];\n",
        "  locked: \"" + AppError::locked().display() + "\",\n",
        "  wrongPassword: \"" + AppError::wrong_password().display() + "\",\n",
        "  backupIncomplete: \"备份文件有误: 文件不完整，可能未复制完。\",\n",
    };
    for (const std::string& line : lines) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "not in\n" << text;
    }
    // Walks the core's own table, so a list added there is looked for without a change here.
    for (const rules::ValueList* list : rules::kValueLists) {
        EXPECT_NE(text.find("export type " + std::string(list->name) + " = "), std::string::npos)
            << list->name;
    }
}

}  // namespace
}  // namespace kinfolio::testing
