#include <algorithm>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

json counts(int added, int updated, int kept, int removed) {
    return {{"added", added}, {"updated", updated}, {"kept", kept}, {"removed", removed}};
}

json stamped(json test, const std::string& updated_at) {
    test["updated_at"] = updated_at;
    return test;
}

class LabTestBackupTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("a", "安娜", true, "2024-01-01T00:00:00.000Z")}});
    }

    std::string exported() { return ok("export_data").get<std::string>(); }

    json restore(const std::string& backup, const std::string& mode, const json& extra = json::object()) {
        json args = {{"backup", backup}, {"mode", mode}, {"masterPassword", "secret"}};
        args.update(extra);
        return ok("restore_backup", args);
    }

    json stored() { return ok("get_lab_catalogue")["added_tests"]; }

    // Two added tests, one with a name and unit that need escaping, and a
    // panel naming one of them.
    void add_tests() {
        json quoted = lab_test_json("t2", "维生素\"D\"\\", "");
        quoted["units"] = json::array();
        quoted["range_text"] = "";
        ok("add_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}});
        ok("add_lab_test", {{"test", quoted}});
        json panel = lab_panel_json("p1", "a", "2024-03-08");
        panel["results"][1]["test"] = "同型半胱氨酸";
        ok("create_lab_panel", {{"panel", panel}});
    }
};

// The added tests come back from the plain and the encrypted backup exactly
// as they were, into an emptied database, and the panel still names one.
TEST_F(LabTestBackupTest, AddedTestsComeBackFromThePlainAndTheEncryptedBackup) {
    add_tests();
    const json before = ok("get_lab_catalogue");
    const std::string plain = exported();
    EXPECT_EQ(json::parse(plain)["format_version"], 5);
    EXPECT_EQ(json::parse(plain)["lab_tests"], before["added_tests"]);
    const std::string sealed = ok("export_encrypted_backup", {{"password", "backup pw"}}).get<std::string>();
    EXPECT_EQ(sealed.find("同型半胱氨酸"), std::string::npos);

    for (const auto& [backup, extra] :
         {std::pair{plain, json::object()}, std::pair{sealed, json({{"password", "backup pw"}})}}) {
        ok("wipe_all_data");
        set_up_password();
        ASSERT_EQ(stored(), json::array());
        json preview_args = {{"backup", backup}};
        preview_args.update(extra);
        const json preview = ok("preview_backup", preview_args);
        EXPECT_EQ(preview["lab_test_count"], 2);
        EXPECT_EQ(preview["lab_tests_not_here"], 2);
        EXPECT_EQ(restore(backup, "replace", extra)["lab_tests"], counts(2, 0, 0, 0));
        EXPECT_EQ(ok("get_lab_catalogue"), before);
        EXPECT_EQ(exported(), plain);
    }
}

// Merge matches added tests by name: one of a name stored here (under
// another id) is one test, the later edit wins and the id here stays; a
// new name is added; a test renamed on one side comes in as one of its
// own. Replace leaves exactly the backup's tests.
TEST_F(LabTestBackupTest, MergeTakesTheSameNameForTheSameTestAndReplaceTakesTheBackups) {
    ok("add_lab_test",
       {{"test", stamped(lab_test_json("here-1", "同型半胱氨酸", "HCY"), "2024-02-01T00:00:00.000Z")}});
    ok("add_lab_test",
       {{"test", stamped(lab_test_json("here-2", "维生素D", "VD"), "2024-02-01T00:00:00.000Z")}});
    ok("add_lab_test", {{"test", lab_test_json("here-3", "铁蛋白", "SF")}});
    json backup = json::parse(exported());
    json newer = stamped(lab_test_json("there-1", "同型半胱氨酸", "HCY"), "2024-03-01T00:00:00.000Z");
    newer["range_text"] = "0-20";
    json older = stamped(lab_test_json("there-2", "维生素D", "25OHD"), "2024-01-01T00:00:00.000Z");
    // here-3 was renamed on the other side.
    json renamed = stamped(lab_test_json("here-3", "血清铁蛋白", ""), "2024-04-01T00:00:00.000Z");
    backup["lab_tests"] = {newer, older, renamed, lab_test_json("there-4", "锌", "Zn")};

    const json preview = ok("preview_backup", {{"backup", backup.dump()}});
    EXPECT_EQ(preview["lab_test_count"], 4);
    EXPECT_EQ(preview["lab_tests_not_here"], 2);
    EXPECT_EQ(restore(backup.dump(), "merge")["lab_tests"], counts(2, 1, 1, 0));
    json by_name = json::object();
    const json merged = stored();
    for (const json& test : merged) {
        by_name[test["name"].get<std::string>()] = test;
    }
    ASSERT_EQ(by_name.size(), 5u) << stored();
    EXPECT_EQ(by_name["同型半胱氨酸"]["id"], "here-1");
    EXPECT_EQ(by_name["同型半胱氨酸"]["range_text"], "0-20");
    EXPECT_EQ(by_name["维生素D"]["abbreviation"], "VD");
    EXPECT_EQ(by_name["铁蛋白"]["id"], "here-3");
    EXPECT_NE(by_name["血清铁蛋白"]["id"], "here-3");
    EXPECT_EQ(by_name["锌"]["id"], "there-4");
    // A second merge of the same backup changes nothing.
    EXPECT_EQ(restore(backup.dump(), "merge")["lab_tests"], counts(0, 0, 4, 0));

    EXPECT_EQ(restore(backup.dump(), "replace")["lab_tests"], counts(0, 4, 0, 1));
    // Oldest first (by creation, then id).
    json expected = backup["lab_tests"];
    std::sort(expected.begin(), expected.end(),
              [](const json& a, const json& b) { return a["id"] < b["id"]; });
    EXPECT_EQ(stored(), expected);
}

// Every earlier format still restores (they have no lab_tests: read as
// none); a format-5 document must have the array; a name twice is refused
// and nothing changes.
TEST_F(LabTestBackupTest, OlderFormatsReadAsHavingNoneAndABadArrayIsRefused) {
    ok("add_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}});
    const json document = json::parse(exported());
    for (const int version : {1, 2, 3, 4}) {
        SCOPED_TRACE(version);
        json older = document;
        older.erase("lab_tests");
        older["format_version"] = version;
        if (version < 4) {
            for (const char* key : {"medications", "dose_log", "recurring_items", "schedule_overrides",
                                    "lab_panels", "attachments"}) {
                older.erase(key);
            }
        }
        EXPECT_EQ(ok("preview_backup", {{"backup", older.dump()}})["lab_test_count"], 0);
        EXPECT_EQ(restore(older.dump(), "merge")["lab_tests"], counts(0, 0, 0, 0));
        EXPECT_EQ(stored().size(), 1u);
    }
    json unversioned = document;
    unversioned.erase("format_version");
    unversioned.erase("lab_tests");
    EXPECT_EQ(restore(unversioned.dump(), "merge")["lab_tests"], counts(0, 0, 0, 0));

    const std::string before = exported();
    json without = document;
    without.erase("lab_tests");
    json twice = document;
    twice["lab_tests"].push_back(lab_test_json("t2", "同型半胱氨酸", ""));
    json not_a_test = document;
    not_a_test["lab_tests"][0].erase("name");
    const std::pair<json, const char*> cases[] = {
        {without, "缺少“lab_tests”数组"},
        {twice, "lab_tests 第 2 条: 名称“同型半胱氨酸”与第 1 条重复"},
        {not_a_test, "lab_tests 第 1 条: 缺少字段“name”"},
    };
    for (const auto& [backup, says] : cases) {
        const std::string refusal = error("restore_backup", {{"backup", backup.dump()}, {"mode", "merge"}});
        EXPECT_NE(refusal.find(says), std::string::npos) << refusal;
    }
    EXPECT_EQ(exported(), before);
}

}  // namespace
}  // namespace kinfolio::testing
