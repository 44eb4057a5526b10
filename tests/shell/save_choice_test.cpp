/*
 * Checks how read_test_save_choice turns a text and a suggested file name into a cancel, a path
 * with a replace flag, or no value. Each result is flattened to one string for comparison with its
 * table row.
 */
#include "shell/save_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinfolio::shell {
namespace {

// What the test executable's stand-in for the save dialog reads.
TEST(SaveChoiceTest, TheStandInAnswersLikeTheDialogOrIsRefused) {
    struct Case {
        std::string text;
        std::string expected;  // "cancel", "<path> replace|keep", or "refused"
    };
    // A trailing slash means a folder: the suggested name is appended and may_replace is false,
    // while a full file path gives true. The length 8 in the last row keeps the NUL and the b.
    const std::vector<Case> cases = {
        {"cancel", "cancel"},
        {"  cancel\n", "cancel"},
        {"/media/u盘/备份/", "/media/u盘/备份/health_backup.json keep"},
        {"/media/u盘/我的备份.json\n", "/media/u盘/我的备份.json replace"},
        {"", "refused"},
        {" \n", "refused"},
        {"Cancel", "refused"},
        {"media/u盘/", "refused"},
        {"~/backup.json", "refused"},
        {std::string("/tmp/a\0b", 8), "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto choice = read_test_save_choice(c.text, "health_backup.json");
        std::string seen = "refused";
        if (choice && choice->kind == SaveChoice::Kind::Cancelled) {
            seen = "cancel";
        } else if (choice) {
            seen = choice->path.string() + (choice->may_replace ? " replace" : " keep");
        }
        EXPECT_EQ(seen, c.expected);
    }
}

}  // namespace
}  // namespace kinfolio::shell
