/*
 * Runs the wipe, restore and safety-copy commands through the command fixture and checks the files
 * they leave in the backups folder. The tests that destroy data keep the text of an export first,
 * run the command, and then compare that text with a later export or with what read_safety_copy
 * returns. A wipe also locks the application and removes the password, so a test has to set a
 * password again before it goes on with other data commands. Two tests make the copy fail on
 * purpose and require that the data stays as it was.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"

namespace kinfolio::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SafetyCopyCommandTest : public CommandTest {
protected:
    // This only names the path and creates nothing, so a test can check that the folder is absent
    // or put a plain file in its place.
    fs::path backups() const { return dir_.path() / "backups"; }

    // A family with a member, a measurement and a record; returns its export.
    std::string make_family() {
        // The password has to be set before any data is stored, and the member m1 comes before the
        // measurement and the record that refer to it.
        set_up_password();
        ok("create_member", {{"member", member_json("m1", "王五", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_vital", {{"vital", vital_json("v1", "m1", "2024-03-01")}});
        ok("create_record", {{"record", record_json("r1", "m1", "vaccination", "2024-02-02")}});
        return ok("export_data").get<std::string>();
    }
};

TEST_F(SafetyCopyCommandTest, AWipeLeavesACopyThatReadsBackAsTheExportBeforeIt) {
    const std::string before = make_family();
    EXPECT_EQ(ok("wipe_all_data"), nullptr);
    set_up_password("new");  // the wipe locked and removed the password
    EXPECT_EQ(ok("get_all_members"), json::array());

    const json copies = ok("list_safety_copies");
    ASSERT_EQ(copies.size(), 1u) << copies;
    const json& copy = copies[0];
    EXPECT_EQ(copy["reason"], "wipe");
    const std::string name = copy["file_name"];
    EXPECT_TRUE(name.starts_with("kinfolio-") && name.contains("-before-wipe-")) << name;
    EXPECT_EQ(copy["size_bytes"], fs::file_size(backups() / name));
    const std::string taken_at = copy["taken_at"];
    EXPECT_EQ(taken_at.size(), 19u);
    // The prefix "kinfolio-" is 9 characters long, so the 10 characters from index 9 are the date:
    // "kinfolio-2030-01-01_000000-..." gives "2030-01-01".
    EXPECT_EQ(taken_at.substr(0, 10), name.substr(9, 10));  // the date in the name
    EXPECT_EQ(copy.size(), 4u) << copy;                     // file_name, taken_at, size_bytes, reason

    // The copy was taken under the earlier password and is read after another one was set, so
    // reading it back must not depend on the old password.
    EXPECT_EQ(ok("read_safety_copy", {{"fileName", name}}).get<std::string>(), before);
}

TEST_F(SafetyCopyCommandTest, AWipeWhoseCopyCannotBeWrittenChangesNothing) {
    const std::string before = make_family();
    // The temporary stream creates the file and closes it at the end of this statement. With a
    // plain file at that path, no folder can be created there and the copy fails.
    std::ofstream(backups()) << "a file where the folder should be";

    const std::string text = error("wipe_all_data");
    EXPECT_TRUE(text.starts_with("无法写入安全副本，操作已取消，数据未作改动: ")) << text;
    // Still unlocked, the data and the password as they were.
    EXPECT_EQ(ok("export_data").get<std::string>(), before);
    EXPECT_EQ(ok("check_has_master_password"), true);
}

TEST_F(SafetyCopyCommandTest, OnlyAListedNameIsRead) {
    make_family();
    ok("wipe_all_data");
    set_up_password();
    const std::string listed = ok("list_safety_copies")[0]["file_name"];
    // A link with a copy's name, files with a copy's name that hold no whole
    // database, a copy's name that does not exist, and paths.
    fs::create_symlink(backups() / listed, backups() / "kinfolio-2030-01-01_000000-before-wipe.db");
    // Nothing is written to this stream, so the file has a fitting name but a length of zero.
    std::ofstream(backups() / "kinfolio-2030-01-01_000000-before-wipe-90.db");
    fs::copy_file(backups() / listed, backups() / "kinfolio-2030-01-01_000000-before-wipe-91.db");
    // Cutting one byte leaves a file that still starts like a real database but whose last page is
    // incomplete, so looking at the name or the header alone would accept it.
    fs::resize_file(backups() / "kinfolio-2030-01-01_000000-before-wipe-91.db",
                    fs::file_size(backups() / listed) - 1);
    // Some of these, such as the full path and "./" before the listed name, would reach the real
    // copy if they were opened as paths. A name is accepted only when it equals a listed one
    // exactly.
    const std::vector<std::string> refused = {
        "kinfolio-2030-01-01_000000-before-wipe.db",
        "kinfolio-2030-01-01_000000-before-wipe-90.db",
        "kinfolio-2030-01-01_000000-before-wipe-91.db",
        "kinfolio-2020-01-01_000000-before-wipe.db",
        "../kinfolio.db",
        "kinfolio.db",
        (backups() / listed).string(),
        "./" + listed,
        listed + "/",
        "",
    };
    for (const std::string& name : refused) {
        EXPECT_EQ(error("read_safety_copy", {{"fileName", name}}),
                  "命令 read_safety_copy 的参数 fileName 有误: 没有这个安全副本")
            << name;
    }
    // The folder now holds four entries, the real copy, the link and the two damaged files, yet
    // only the real copy is listed.
    EXPECT_EQ(ok("list_safety_copies").size(), 1u);
    EXPECT_TRUE(ok("read_safety_copy", {{"fileName", listed}}).is_string());
}

TEST_F(SafetyCopyCommandTest, NoCopiesListAsAnEmptyList) {
    set_up_password();
    EXPECT_EQ(ok("list_safety_copies"), json::array());
    // Listing must cope with a missing folder and must not create it as a side effect.
    EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(SafetyCopyCommandTest, ARestoreFirstCopiesWhatItReplaces) {
    const std::string backup = make_family();
    // The second member makes the current data differ from the backup. Without it both exports
    // would be equal, and the checks below could not tell whether the copy holds the old data or
    // the restored data.
    ok("create_member", {{"member", member_json("m2", "后来的", false, "2024-05-01T00:00:00.000Z")}});
    const std::string before = ok("export_data").get<std::string>();

    const json summary =
        ok("restore_backup", {{"backup", backup}, {"mode", "replace"}, {"masterPassword", "secret"}});
    const std::string name = summary["safety_copy"];
    EXPECT_TRUE(name.starts_with("kinfolio-") && name.contains("-before-restore-")) << name;
    const json copies = ok("list_safety_copies");
    ASSERT_EQ(copies.size(), 1u) << copies;
    EXPECT_EQ(copies[0]["file_name"], name);
    EXPECT_EQ(copies[0]["reason"], "restore");
    EXPECT_EQ(ok("read_safety_copy", {{"fileName", name}}).get<std::string>(), before);
    EXPECT_EQ(ok("export_data").get<std::string>(), backup);

    // A backup that is refused makes no copy.
    EXPECT_FALSE(call("restore_backup", {{"backup", "{"}, {"mode", "merge"}}).ok);
    EXPECT_EQ(ok("list_safety_copies").size(), 1u);
}

TEST_F(SafetyCopyCommandTest, ARestoreWhoseCopyCannotBeWrittenChangesNothing) {
    const std::string backup = make_family();
    // Deleting the record after the export makes the data differ from the backup, so a restore
    // that went ahead despite the failed copy could show up in the comparison.
    ok("delete_record", {{"id", "r1"}});
    const std::string before = ok("export_data").get<std::string>();
    std::ofstream(backups()) << "a file where the folder should be";

    // Both modes run against the same state, which works because a refused restore leaves the data
    // unchanged for the next round.
    for (const std::string mode : {"replace", "merge"}) {
        const std::string text =
            error("restore_backup", {{"backup", backup}, {"mode", mode}, {"masterPassword", "secret"}});
        EXPECT_TRUE(text.starts_with("无法写入安全副本，操作已取消，数据未作改动: ")) << mode << ": " << text;
        EXPECT_EQ(ok("export_data").get<std::string>(), before) << mode;
    }
}

}  // namespace
}  // namespace kinfolio::testing
