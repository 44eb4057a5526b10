#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

class LabTestCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("a", "安娜", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_member", {{"member", member_json("b", "Bob", false, "2024-01-02T00:00:00.000Z")}});
    }

    json catalogue() { return ok("get_lab_catalogue"); }

    // The catalogue's tests that are marked added.
    std::vector<json> added_tests() {
        std::vector<json> added;
        const json answered = catalogue();
        for (const json& test : answered["tests"]) {
            if (test["added"].get<bool>()) {
                added.push_back(test);
            }
        }
        return added;
    }

    // The `test` of every result of a member's panels, newest panel first.
    std::vector<std::string> tests_of(const std::string& member) {
        std::vector<std::string> tests;
        const json panels = ok("get_lab_panels", {{"memberId", member}});
        for (const json& panel : panels) {
            for (const json& result : panel["results"]) {
                tests.push_back(result["test"]);
            }
        }
        return tests;
    }

    // A panel of one result naming `test`.
    json panel_naming(const std::string& id, const std::string& member, const std::string& test) {
        json panel = lab_panel_json(id, member, "2024-03-08");
        panel["results"] = {
            {{"test", test}, {"value", "18"}, {"unit", "μmol/L"}, {"range_text", ""}, {"flag", "high"}}};
        return panel;
    }
};

// An added test is stored for the family: the catalogue answers it after the
// shipped tests, marked, and as stored; the parser reads it.
TEST_F(LabTestCommandsTest, AnAddedTestJoinsTheCatalogueAndThePasteReader) {
    const json hcy = lab_test_json("t1", "同型半胱氨酸", "HCY");
    ok("add_lab_test", {{"test", hcy}});
    const json answered = catalogue();
    EXPECT_EQ(answered["added_tests"], json::array({hcy}));
    const std::vector<json> added = added_tests();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]["key"], "同型半胱氨酸");
    EXPECT_EQ(added[0]["abbreviation"], "HCY");
    EXPECT_EQ(added[0]["range_high"], 15.0);
    EXPECT_EQ(answered["tests"].back(), added[0]);
    EXPECT_FALSE(answered["tests"][0]["added"].get<bool>());

    const json read = ok("parse_lab_text", {{"text", "HCY 18.2 μmol/L\n同型半胱氨酸 9 μmol/L 5-15"}});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]["test"], "同型半胱氨酸");
    EXPECT_EQ(read[0]["flag"], "high");
    EXPECT_EQ(read[1]["test"], "同型半胱氨酸");
    EXPECT_EQ(read[1]["flag"], "");
}

// Refused in Chinese, and nothing is stored: a shipped name, a second test
// of one name, an unknown group; an update of an id not stored.
TEST_F(LabTestCommandsTest, ARefusedTestIsNotStored) {
    ok("add_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}});
    json bad_group = lab_test_json("t3", "维生素D", "VD");
    bad_group["group_name"] = "杂项";
    const struct {
        const char* command;
        json test;
        const char* says;
    } cases[] = {
        {"add_lab_test", lab_test_json("t2", "谷丙转氨酶", ""), "已是目录中的检验项目“丙氨酸氨基转移酶”"},
        {"add_lab_test", lab_test_json("t2", "维生素D", "alt"),
         "缩写“alt”已是目录中检验项目“丙氨酸氨基转移酶”"},
        {"add_lab_test", lab_test_json("t2", "同型半胱氨酸", ""), "已添加的检验项目“同型半胱氨酸”"},
        {"add_lab_test", bad_group, "分组须为目录中的分组或“其他”"},
        {"update_lab_test", lab_test_json("t9", "维生素D", ""), "检验项目“t9”不存在"},
        {"update_lab_test", lab_test_json("t1", "白细胞", "HCY"), "已是目录中的检验项目“白细胞计数”"},
    };
    for (const auto& test_case : cases) {
        const std::string refusal = error(test_case.command, {{"test", test_case.test}});
        EXPECT_TRUE(refusal.starts_with(std::string("命令 ") + test_case.command + " 的参数 test 有误: "))
            << refusal;
        EXPECT_NE(refusal.find(test_case.says), std::string::npos) << refusal;
    }
    EXPECT_EQ(catalogue()["added_tests"], json::array({lab_test_json("t1", "同型半胱氨酸", "HCY")}));
}

// Renaming a test carries the new name into every member's panels that
// named the old one (their update time moves on); other rows stay. Deleting
// it leaves the rows with its name, read as the person's own name.
TEST_F(LabTestCommandsTest, ARenameFollowsIntoThePanelsAndADeletionKeepsTheirRows) {
    ok("add_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}});
    ok("create_lab_panel", {{"panel", panel_naming("p1", "a", "同型半胱氨酸")}});
    ok("create_lab_panel", {{"panel", panel_naming("p2", "b", "同型半胱氨酸")}});
    ok("create_lab_panel", {{"panel", panel_naming("p3", "b", "我的项目")}});

    json renamed = lab_test_json("t1", "血同型半胱氨酸", "HCY");
    renamed["created_at"] = "2030-01-01T00:00:00.000Z";  // fixed at creation: ignored
    renamed["updated_at"] = "2024-05-01T00:00:00.000Z";
    ok("update_lab_test", {{"test", renamed}});
    EXPECT_EQ(tests_of("a"), std::vector<std::string>{"血同型半胱氨酸"});
    EXPECT_EQ(tests_of("b"), (std::vector<std::string>{"血同型半胱氨酸", "我的项目"}));
    const json bob = ok("get_lab_panels", {{"memberId", "b"}});
    for (const json& panel : bob) {
        EXPECT_EQ(panel["updated_at"],
                  panel["id"] == "p2" ? "2024-05-01T00:00:00.000Z" : "2024-03-08T10:00:00.000Z");
    }
    const json stored = catalogue()["added_tests"][0];
    EXPECT_EQ(stored["name"], "血同型半胱氨酸");
    EXPECT_EQ(stored["created_at"], "2024-01-01T00:00:00.000Z");

    EXPECT_EQ(ok("delete_lab_test", {{"id", "t1"}}), true);
    EXPECT_EQ(ok("delete_lab_test", {{"id", "t1"}}), false);
    EXPECT_TRUE(added_tests().empty());
    EXPECT_EQ(tests_of("a"), std::vector<std::string>{"血同型半胱氨酸"});
    // Added again under that name, the rows are its results again.
    ok("add_lab_test", {{"test", lab_test_json("t2", "血同型半胱氨酸", "")}});
    EXPECT_EQ(added_tests()[0]["key"], tests_of("a")[0]);
}

// A panel linked to a record that was deleted answers record_id "" while
// the record is gone, also after the panel is saved again with "", and the
// link is back once the record is put back from 最近删除.
TEST_F(LabTestCommandsTest, APanelLinkedToADeletedRecordReadsUnlinkedUntilTheRecordIsBack) {
    struct Case {
        const char* what;
        const char* saved_while_gone;  // the record_id the panel is saved with while the record is gone;
                                       // null: not saved
        const char* while_gone;
        const char* after_put_back;
    };
    const Case cases[] = {
        {"not saved meanwhile", nullptr, "", "r1"},
        {"saved with the link it read", "", "", "r1"},
        {"linked to another record meanwhile", "r2", "r2", "r2"},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.what);
        ok("create_record", {{"record", record_json("r1", "a", "checkup", "2024-03-08")}});
        ok("create_record", {{"record", record_json("r2", "a", "checkup", "2024-03-09")}});
        json panel = lab_panel_json("p1", "a", "2024-03-08");
        panel["record_id"] = "r1";
        ok("create_lab_panel", {{"panel", panel}});
        const int64_t item = ok("delete_record", {{"id", "r1"}}).get<int64_t>();
        if (test_case.saved_while_gone != nullptr) {
            panel["record_id"] = test_case.saved_while_gone;
            ok("update_lab_panel", {{"panel", panel}});
        }
        EXPECT_EQ(ok("get_lab_panels", {{"memberId", "a"}})[0]["record_id"], test_case.while_gone);
        // A backup taken meanwhile holds the panel as it reads.
        EXPECT_EQ(json::parse(ok("export_data").get<std::string>())["lab_panels"][0]["record_id"],
                  test_case.while_gone);
        ok("restore_deleted_item", {{"id", item}});
        EXPECT_EQ(ok("get_lab_panels", {{"memberId", "a"}})[0]["record_id"], test_case.after_put_back);
        ok("delete_lab_panel", {{"id", "p1"}});
        ok("delete_record", {{"id", "r1"}});
        ok("delete_record", {{"id", "r2"}});
    }
    // A link to a record that is here is taken away by saving "".
    ok("create_record", {{"record", record_json("r3", "a", "checkup", "2024-03-08")}});
    json panel = lab_panel_json("p2", "a", "2024-03-08");
    panel["record_id"] = "r3";
    ok("create_lab_panel", {{"panel", panel}});
    panel["record_id"] = "";
    ok("update_lab_panel", {{"panel", panel}});
    const int64_t item = ok("delete_record", {{"id", "r3"}}).get<int64_t>();
    ok("restore_deleted_item", {{"id", item}});
    EXPECT_EQ(ok("get_lab_panels", {{"memberId", "a"}})[0]["record_id"], "");
}

}  // namespace
}  // namespace kinfolio::testing
