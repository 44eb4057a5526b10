// The search command over what a backup brings back: a replace (plain and
// encrypted) and a merge through restore_backup, then the wipe.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// Starts from one member who has a record, a lab panel, a medication and an attachment, all stored
// through commands, so that finds() can name a text for each kind of hit. The tests then move that
// data through export, restore and wipe and compare what search returns.
class SearchCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        ok("create_member", {{"member", member_json("a", "安娜", true, "2024-01-01T00:00:00.000Z")}});
        json record = record_json("r1", "a", "checkup", "2024-03-08");
        record["title"] = "体检报告";
        record["content"] = "血脂偏高，三个月后复查";
        ok("create_record", {{"record", record}});
        ok("create_lab_panel", {{"panel", lab_panel_json("p1", "a", "2024-03-08")}});
        json plan = medication_json("d1", "a", "2024-03-09");
        plan["name"] = "阿托伐他汀钙片";
        ok("create_medication", {{"medication", plan}});
        // The id comes from the command, so it is kept for finds(); a restored attachment has to
        // come back under the same id to match.
        attachment_ = ok("add_attachment", {{"recordId", "r1"},
                                            {"fileName", "化验单扫描.pdf"},
                                            {"mimeType", "application/pdf"},
                                            {"data", base64_of("%PDF-1.4 not really")}})
                          .get<std::string>();
    }

    // What each source is found by.
    std::vector<std::pair<std::string, std::vector<std::string>>> finds() const {
        // The third text is in full-width letters and is still expected to find the panel.
        return {
            {"复查", {"record r1"}},
            {"总胆固醇", {"lab_panel p1"}},
            {"ｔｃ", {"lab_panel p1"}},
            {"阿托伐他汀", {"medication d1"}},
            {"扫描", {"attachment " + attachment_}},
        };
    }

    // Each hit of `text` in the whole family, as "kind id".
    std::vector<std::string> found(const std::string& text) {
        // Repeated hits are kept, so a text indexed twice would show as two entries and fail the
        // comparison.
        std::vector<std::string> out;
        for (const json& hit : ok("search", {{"text", text}, {"memberId", ""}})) {
            out.push_back(hit["kind"].get<std::string>() + " " + hit["id"].get<std::string>());
        }
        return out;
    }

    json restore(const std::string& backup, const std::string& mode, const json& extra = json::object()) {
        json args = {{"backup", backup}, {"mode", mode}, {"masterPassword", "secret"}};
        // Keys in extra are added last and replace those of the same name; this is how the sealed
        // backup gets its own password beside the master password.
        args.update(extra);
        return ok("restore_backup", args);
    }

    std::string attachment_;
};

using Found = std::vector<std::string>;

TEST_F(SearchCommandTest, ARestoredBackupIsFoundAsItWasStored) {
    const std::string plain = ok("export_data").get<std::string>();
    const std::string sealed = ok("export_encrypted_backup", {{"password", "backup pw"}}).get<std::string>();
    for (const auto& [backup, extra] :
         {std::pair{plain, json::object()}, std::pair{sealed, json({{"password", "backup pw"}})}}) {
        ok("wipe_all_data");
        set_up_password();
        // Shows that the wipe left nothing to find, so the hits after the restore come from the
        // backup.
        EXPECT_EQ(found("复查"), Found{});
        restore(backup, "replace", extra);
        for (const auto& [text, expected] : finds()) {
            EXPECT_EQ(found(text), expected) << text;
        }
    }
}

TEST_F(SearchCommandTest, AMergeIndexesWhatItAddsAndTakes) {
    json backup = json::parse(ok("export_data").get<std::string>());
    // The backup still holds d1, so deleting it here gives the merge something to add.
    ok("delete_medication", {{"id", "d1"}});
    ASSERT_EQ(found("阿托伐他汀"), Found{});
    backup["lab_panels"][0]["title"] = "血脂复查";
    backup["lab_panels"][0]["updated_at"] = "2025-01-01T00:00:00.000Z";
    restore(backup.dump(), "merge");
    EXPECT_EQ(found("阿托伐他汀"), Found{"medication d1"});  // added back
    EXPECT_EQ(found("血脂复查"), Found{"lab_panel p1"});     // the backup's later edit taken
    EXPECT_EQ(found("四项"), Found{});

    ok("wipe_all_data");
    set_up_password();
    // The same texts are searched again, but after the wipe each has to find nothing, those the
    // merge indexed included.
    for (const auto& [text, expected] : finds()) {
        EXPECT_EQ(found(text), Found{}) << text;
    }
}

}  // namespace
}  // namespace kinfolio::testing
