/*
 * Checks how recurring items and schedule changes pass through export, preview and restore. SetUp
 * stores a child with two of each under a fixed date, and the tests edit the exported JSON to
 * stage conflicts, older documents and wrong rows. The outcome is read from the counts in the
 * restore summary and then from the stored rows or a new export. The time stamps given to the rows
 * decide which side of a merge wins, so they carry the meaning of the merge test.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// The summary of one array, in the order added, updated, kept, removed. For example, counts(1, 1,
// 1, 0) is one new row, one overwritten and one where the stored row stayed.
json counts(int added, int updated, int kept, int removed) {
    return {{"added", added}, {"updated", updated}, {"kept", kept}, {"removed", removed}};
}

// The stamp is a parameter because a merge compares it. The other dates are fixed, so two rows
// made with the same arguments are equal.
json recurring_json(const std::string& id, const std::string& member_id, const std::string& title,
                    const std::string& updated_at) {
    return {{"id", id},
            {"member_id", member_id},
            {"title", title},
            {"every_months", 6},
            {"in_month", 0},
            {"start_date", "2025-03-01"},
            {"created_at", "2025-01-01T00:00:00.000Z"},
            {"updated_at", updated_at}};
}

// A child with its recurring items and schedule changes, backed up and restored.
class DueRowsBackupTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Pins the current day. Without it a due list taken before a restore could differ from one
        // taken after it when midnight falls between them.
        state_->today = [] { return calendar::Date{2025, 3, 20}; };
        set_up_password();
        json child = member_json("c", "李小雨", true, "2025-02-01T00:00:00.000Z");
        child["birth_date"] = "2025-01-31";
        ok("create_member", {{"member", child}});
        ok("create_recurring_item",
           {{"item", recurring_json("dental", "c", "牙科检查", "2025-01-01T00:00:00.000Z")}});
        ok("create_recurring_item",
           {{"item", recurring_json("eyes", "c", "眼科复查", "2025-01-01T00:00:00.000Z")}});
        // One change of each kind: the first marks a dose as not applicable and has no date, the
        // second moves a dose to another day.
        change("schedule:卡介苗:1", true, "", "2025-02-02T00:00:00.000Z");
        change("schedule:百白破:1", false, "2025-04-20", "2025-02-02T00:00:00.000Z");
    }

    void change(const std::string& key, bool not_applicable, const std::string& date,
                const std::string& stamp) {
        ok("set_schedule_override", {{"memberId", "c"},
                                     {"itemKey", key},
                                     {"notApplicable", not_applicable},
                                     {"dueDate", date},
                                     {"updatedAt", stamp}});
    }

    std::string exported() { return ok("export_data").get<std::string>(); }

    // Passes the master password in both modes, so the tests can switch between merge and replace
    // by the mode alone.
    json restore(const std::string& backup, const std::string& mode) {
        json summary =
            ok("restore_backup", {{"backup", backup}, {"mode", mode}, {"masterPassword", "secret"}});
        summary.erase("safety_copy");
        return summary;
    }
};

TEST_F(DueRowsBackupTest, ExportWipeRestoreBringsBackTheSameRowsAndTheSameDueList) {
    const std::string backup = exported();
    const json document = json::parse(backup);
    EXPECT_EQ(document["format_version"], 5);
    ASSERT_EQ(document["recurring_items"].size(), 2u);
    ASSERT_EQ(document["schedule_overrides"].size(), 2u);
    // The id is made of the member's id, a slash and the item key: "c" and "schedule:百白破:1" give
    // "c/schedule:百白破:1".
    EXPECT_EQ(document["schedule_overrides"][1]["id"], "c/schedule:百白破:1");
    EXPECT_EQ(document["schedule_overrides"][1]["due_date"], "2025-04-20");
    const json due_before = ok("get_due_items", {{"memberId", ""}});

    ok("wipe_all_data");
    set_up_password();
    // The list must be empty first, or the comparison at the end would prove nothing about the
    // restore.
    EXPECT_TRUE(ok("get_due_items", {{"memberId", ""}}).empty());
    const json summary = restore(backup, "replace");
    // After the wipe there is nothing to update or remove, so even a replace counts both rows as
    // added.
    EXPECT_EQ(summary["recurring_items"], counts(2, 0, 0, 0));
    EXPECT_EQ(summary["schedule_overrides"], counts(2, 0, 0, 0));
    EXPECT_EQ(exported(), backup);
    EXPECT_EQ(ok("get_due_items", {{"memberId", ""}}), due_before);
}

TEST_F(DueRowsBackupTest, MergeKeepsTheLaterEditOfEachRowAndReplaceRemovesWhatTheBackupLacks) {
    // The edits go by position and rely on the export's order: dental is the first item and the
    // 百白破 change the second override.
    json backup = json::parse(exported());
    // In the backup: the dental item renamed later, the eyes item older than here after an edit
    // here, a new item, and the 百白破 change moved later than the one here.
    backup["recurring_items"][0] = recurring_json("dental", "c", "洗牙", "2025-03-01T00:00:00.000Z");
    backup["recurring_items"].push_back(
        recurring_json("annual", "c", "年度体检", "2025-03-01T00:00:00.000Z"));
    backup["schedule_overrides"][1]["due_date"] = "2025-05-01";
    backup["schedule_overrides"][1]["updated_at"] = "2025-03-03T00:00:00.000Z";
    json eyes_here = recurring_json("eyes", "c", "眼科复查（散瞳）", "2025-02-15T00:00:00.000Z");
    ok("update_recurring_item", {{"item", eyes_here}});

    const json merged = restore(backup.dump(), "merge");
    // annual is new and is added. dental is updated, as 2025-03-01 in the backup is later than
    // 2025-01-01 here. eyes is kept, as 2025-02-15 here is later than 2025-01-01 in the backup.
    EXPECT_EQ(merged["recurring_items"], counts(1, 1, 1, 0));
    // The 百白破 change is later in the backup and is updated. The 卡介苗 change has the same stamp on
    // both sides, and a tie counts as kept.
    EXPECT_EQ(merged["schedule_overrides"], counts(0, 1, 1, 0));
    const json items = ok("get_recurring_items", {{"memberId", "c"}});
    ASSERT_EQ(items.size(), 3u);
    std::map<std::string, std::string> titles;
    for (const json& item : items) {
        titles[item["id"].get<std::string>()] = item["title"].get<std::string>();
    }
    EXPECT_EQ(titles, (std::map<std::string, std::string>{
                          {"dental", "洗牙"}, {"eyes", "眼科复查（散瞳）"}, {"annual", "年度体检"}}));
    // The moved date has to reach the computed due list too, not just the stored row.
    const json due = ok("get_due_items", {{"memberId", "c"}});
    const auto dtp =
        std::ranges::find_if(due, [](const json& item) { return item["key"] == "schedule:百白破:1"; });
    ASSERT_NE(dtp, due.end());
    EXPECT_EQ((*dtp)["due_date"], "2025-05-01");

    // Replace with a backup holding one item and no changes.
    backup["recurring_items"] =
        json::array({recurring_json("dental", "c", "洗牙", "2025-03-01T00:00:00.000Z")});
    backup["schedule_overrides"] = json::array();
    const json replaced = restore(backup.dump(), "replace");
    // Three items are stored after the merge. dental is in the backup and counts as updated
    // although the merge already made it identical, while eyes and annual are removed.
    EXPECT_EQ(replaced["recurring_items"], counts(0, 1, 0, 2));
    EXPECT_EQ(replaced["schedule_overrides"], counts(0, 0, 0, 2));
    EXPECT_EQ(ok("get_recurring_items", {{"memberId", "c"}}).size(), 1u);
}

TEST_F(DueRowsBackupTest, AnOlderDocumentWithoutTheArraysReadsAsHavingNone) {
    json backup = json::parse(exported());
    backup.erase("recurring_items");
    backup.erase("schedule_overrides");
    backup["format_version"] = 3;
    const json preview = ok("preview_backup", {{"backup", backup.dump()}});
    EXPECT_EQ(preview["recurring_item_count"], 0);
    EXPECT_EQ(preview["schedule_override_count"], 0);
    // kept counts rows of the backup that lost to the stored ones. The two items stored here are
    // not in the backup, so a merge leaves them alone and reports zeros.
    EXPECT_EQ(restore(backup.dump(), "merge")["recurring_items"], counts(0, 0, 0, 0));
    EXPECT_EQ(ok("get_recurring_items", {{"memberId", "c"}}).size(), 2u);  // merge keeps them
    // The same document in replace mode: having no array means having no rows, so both stored
    // items go.
    EXPECT_EQ(restore(backup.dump(), "replace")["recurring_items"], counts(0, 0, 0, 2));
    EXPECT_TRUE(ok("get_recurring_items", {{"memberId", "c"}}).empty());
}

TEST_F(DueRowsBackupTest, PreviewCountsTheRowsAndThoseStoredHere) {
    json backup = json::parse(exported());
    backup["recurring_items"].push_back(
        recurring_json("annual", "c", "年度体检", "2025-03-01T00:00:00.000Z"));
    // The added item raises the item count to 3 but is not stored here. The backup thus names six
    // ids, counting the member, of which five exist.
    const json preview = ok("preview_backup", {{"backup", backup.dump()}});
    EXPECT_EQ(preview["recurring_item_count"], 3);
    EXPECT_EQ(preview["schedule_override_count"], 2);
    EXPECT_EQ(preview["existing_ids"], 5);  // the member, two items, two changes
}

TEST_F(DueRowsBackupTest, RefusesRowsOfAnotherMemberOrThatCannotBeDueAndChangesNothing) {
    const std::string before = exported();
    // Each case puts one wrong value into the first row of an array, so the messages name row 1.
    // The last three texts are only the start of the message, and the test searches for them
    // within it.
    const struct {
        const char* array;
        const char* key;
        json value;
        const char* says;
    } cases[] = {
        {"recurring_items", "member_id", "nobody",
         "recurring_items 第 1 条: 所属成员“nobody”不在备份的 members 中"},
        {"recurring_items", "every_months", 0,
         "recurring_items 第 1 条: 字段“every_months”：间隔须为 1 到 120 个月"},
        {"schedule_overrides", "member_id", "nobody", "schedule_overrides 第 1 条: 所属成员“nobody”"},
        {"schedule_overrides", "due_date", "2025-02-30", "schedule_overrides 第 1 条: 字段“due_date”"},
        {"schedule_overrides", "not_applicable", "yes", "schedule_overrides 第 1 条: 字段“not_applicable”"},
    };
    for (const auto& c : cases) {
        // Parsed afresh for each case, so an earlier wrong value cannot cause a later refusal.
        json backup = json::parse(before);
        backup[c.array][0][c.key] = c.value;
        const std::string text = error(
            "restore_backup", {{"backup", backup.dump()}, {"mode", "merge"}, {"masterPassword", "secret"}});
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    EXPECT_EQ(exported(), before);
}

}  // namespace
}  // namespace kinfolio::testing
