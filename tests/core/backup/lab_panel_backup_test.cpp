#include <functional>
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

class LabPanelBackupTest : public CommandTest {
protected:
    std::string exported() { return ok("export_data").get<std::string>(); }

    json restore(const std::string& backup, const std::string& mode, const json& extra = json::object()) {
        json args = {{"backup", backup}, {"mode", mode}, {"masterPassword", "secret"}};
        args.update(extra);
        return ok("restore_backup", args);
    }

    json panels(const std::string& member) { return ok("get_lab_panels", {{"memberId", member}}); }

    // Two members; Ann has a record and two panels (one linked to the record,
    // with texts that need escaping and a qualitative row), Bob one panel.
    void create_family() {
        set_up_password();
        ok("create_member", {{"member", member_json("a", "安娜", true, "2024-01-01T00:00:00.000Z")}});
        ok("create_member", {{"member", member_json("b", "Bob", false, "2024-01-02T00:00:00.000Z")}});
        ok("create_record", {{"record", record_json("r1", "a", "checkup", "2024-03-08")}});
        json linked = lab_panel_json("p-a1", "a", "2024-03-08");
        linked["record_id"] = "r1";
        linked["hospital"] = "协和\"医院\"\\";
        linked["results"].push_back(
            {{"test", "u_bld"}, {"value", "++"}, {"unit", ""}, {"range_text", "阴性"}, {"flag", "high"}});
        ok("create_lab_panel", {{"panel", linked}});
        ok("create_lab_panel", {{"panel", lab_panel_json("p-a2", "a", "2023-09-01")}});
        ok("create_lab_panel", {{"panel", lab_panel_json("p-b1", "b", "2024-01-15")}});
    }
};

// Panels come back from the plain and the encrypted backup exactly as they
// were (results, link and texts), into an emptied database.
TEST_F(LabPanelBackupTest, PanelsComeBackFromThePlainAndTheEncryptedBackup) {
    create_family();
    const json ann = panels("a");
    const json bob = panels("b");
    ASSERT_EQ(ann.size(), 2u);
    EXPECT_EQ(ann[0]["id"], "p-a1");  // newest first
    const std::string plain = exported();
    const std::string sealed = ok("export_encrypted_backup", {{"password", "backup pw"}}).get<std::string>();
    EXPECT_EQ(json::parse(plain)["lab_panels"].size(), 3u);

    for (const auto& [backup, extra] :
         {std::pair{plain, json::object()}, std::pair{sealed, json({{"password", "backup pw"}})}}) {
        ok("wipe_all_data");
        set_up_password();
        ASSERT_EQ(panels("a"), json::array());
        const json summary = restore(backup, "replace", extra);
        EXPECT_EQ(summary["lab_panels"], counts(3, 0, 0, 0));
        EXPECT_EQ(panels("a"), ann);
        EXPECT_EQ(panels("b"), bob);
        EXPECT_EQ(exported(), plain);
    }
}

// Replace leaves exactly the backup's panels; merge adds the new ones, takes
// a panel saved later in the backup and keeps one saved later here.
TEST_F(LabPanelBackupTest, ReplaceAndMergeFollowEachPanelsUpdateTime) {
    create_family();
    const std::string backup = exported();

    json edited = panels("a")[0];
    edited["title"] = "改过的标题";
    edited["updated_at"] = "2025-01-01T00:00:00.000Z";
    ok("update_lab_panel", {{"panel", edited}});
    ok("delete_lab_panel", {{"id", "p-a2"}});
    ok("create_lab_panel", {{"panel", lab_panel_json("p-here", "b", "2024-06-01")}});

    const json merged = restore(backup, "merge");
    EXPECT_EQ(merged["lab_panels"], counts(1, 0, 2, 0));
    json ann = panels("a");
    ASSERT_EQ(ann.size(), 2u);
    EXPECT_EQ(ann[0]["title"], "改过的标题");
    EXPECT_EQ(ann[1]["id"], "p-a2");
    EXPECT_EQ(panels("b").size(), 2u);

    json newer = json::parse(backup);
    newer["lab_panels"][0]["results"][0]["value"] = "6.1";
    newer["lab_panels"][0]["updated_at"] = "2025-02-01T00:00:00.000Z";
    ASSERT_EQ(newer["lab_panels"][0]["id"], "p-a1");
    EXPECT_EQ(restore(newer.dump(), "merge")["lab_panels"], counts(0, 1, 2, 0));
    ann = panels("a");
    EXPECT_EQ(ann[0]["results"][0]["value"], "6.1");
    EXPECT_EQ(ann[0]["title"], "血脂四项");

    const json replaced = restore(backup, "replace");
    EXPECT_EQ(replaced["lab_panels"], counts(0, 3, 0, 1));
    EXPECT_EQ(exported(), backup);
}

// The preview counts a backup's panels, per member too, those not here, and
// the panels here a replace would remove.
TEST_F(LabPanelBackupTest, ThePreviewCountsPanels) {
    create_family();
    const std::string backup = exported();
    ok("delete_lab_panel", {{"id", "p-a2"}});
    ok("create_lab_panel", {{"panel", lab_panel_json("p-here", "b", "2024-06-01")}});
    const json preview = ok("preview_backup", {{"backup", backup}});
    EXPECT_EQ(preview["lab_panel_count"], 3);
    EXPECT_EQ(preview["existing_ids"], 2 + 1 + 2);  // members, the record, panels still here
    EXPECT_EQ(preview["members"][0]["id"], "a");
    EXPECT_EQ(preview["members"][0]["lab_panel_count"], 2);
    EXPECT_EQ(preview["members"][0]["lab_panels_not_here"], 1);
    EXPECT_EQ(preview["members"][0]["first_date"], "2023-09-01");
    EXPECT_EQ(preview["members"][1]["lab_panel_count"], 1);
    EXPECT_EQ(preview["members"][1]["lab_panels_not_here"], 0);
    const json& removes = preview["replace_removes"];
    ASSERT_EQ(removes.size(), 2u);
    EXPECT_EQ(removes[0]["id"], "a");
    EXPECT_EQ(removes[0]["lab_panel_count"], 1);
    EXPECT_EQ(removes[0]["lab_panels_removed"], 0);
    EXPECT_EQ(removes[1]["lab_panel_count"], 2);
    EXPECT_EQ(removes[1]["lab_panels_removed"], 1);
    EXPECT_EQ(restore(backup, "replace")["lab_panels"]["removed"], 1);
}

// A backup of the format before panels restores with none; a panel that is
// not a valid one, or whose member is not in the backup, is refused with
// where it is, and nothing changes.
TEST_F(LabPanelBackupTest, OlderBackupsHaveNoPanelsAndBadPanelsAreRefused) {
    create_family();
    const std::string before = exported();
    json older = json::parse(before);
    older.erase("lab_panels");
    older["format_version"] = 3;
    EXPECT_EQ(restore(older.dump(), "replace")["lab_panels"], counts(0, 0, 0, 3));
    EXPECT_EQ(panels("a"), json::array());

    restore(before, "replace");
    ASSERT_EQ(exported(), before);
    struct Case {
        std::function<void(json&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {[](json& doc) { doc["lab_panels"][1]["results"][1].erase("flag"); },
         "lab_panels 第 2 条: 字段“results”第 2 项：缺少字段“flag”"},
        {[](json& doc) { doc["lab_panels"][0]["results"][0]["flag"] = "up"; },
         "lab_panels 第 1 条: 字段“results”第 1 项：字段“flag”：化验结果的标记须为 high、low 或留空"},
        {[](json& doc) { doc["lab_panels"][0]["results"] = "5.8"; },
         "lab_panels 第 1 条: 字段“results”须为数组"},
        {[](json& doc) { doc["lab_panels"][2]["member_id"] = "nobody"; },
         "lab_panels 第 3 条: 所属成员“nobody”不在备份的 members 中"},
        {[](json& doc) { doc["lab_panels"][2]["id"] = "p-a1"; }, "lab_panels 第 3 条: id“p-a1”与第 1 条重复"},
    };
    for (const Case& c : cases) {
        json spoiled = json::parse(before);
        c.spoil(spoiled);
        const std::string message =
            error("restore_backup",
                  {{"backup", spoiled.dump()}, {"mode", "replace"}, {"masterPassword", "secret"}});
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(exported(), before);
    }
}

}  // namespace
}  // namespace kinfolio::testing
