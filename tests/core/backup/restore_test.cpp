/*
 * Exercises backup export, preview, merge and replace by sending named commands and looking at the
 * data afterwards. Several tests build a small family, keep the exported text as a snapshot,
 * change or spoil something, then preview or restore and compare a new export with the snapshot as
 * a plain string. Settings, deleted items, safety copies and the password lie outside that text,
 * so they are checked through their own commands. Each test sets up a password first, and a
 * replace has to be given that same password.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/document.h"
#include "commands/command_fixture.h"
#include "db/database_fixture.h"
#include "models/dose_schedule.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// The helpers here fix the data that later tests address by position and by count. Adding or
// redating a row in create_family() shifts the expected counts and the row numbers in the expected
// error texts.
class RestoreTest : public CommandTest {
protected:
    // The text is returned unparsed, because the tests compare it byte for byte; parsing it first
    // would hide differences in layout or number format.
    std::string exported() { return ok("export_data").get<std::string>(); }

    // Replace needs the master password; merge is given it too and ignores it.
    json restore(const std::string& backup, const std::string& mode, const std::string& master = "secret") {
        return ok("restore_backup", {{"backup", backup}, {"mode", mode}, {"masterPassword", master}});
    }

    // A member with every field filled, a default one without extras, measurements
    // with and without the later fields (two on the same date and time, whose
    // order only the insertion order decides), records with texts that need
    // escaping: what a restore must bring back byte for byte.
    void create_family() {
        // Ann is stored before Bob, yet Bob comes first in the export because he is the default
        // member. The bad-backup cases rely on that: members[0] is "b" and members[1] is "a".
        json ann = member_json("a", "安娜", false, "2024-01-01T00:00:00.000Z");
        ann["blood_type"] = "AB";
        ann["rh_factor"] = "negative";
        ann["chronic_conditions"] = "哮喘\n高血压";
        ann["emergency_contact_name"] = "李雷";
        ann["emergency_contact_relationship"] = "丈夫";
        ann["emergency_contact_phone"] = "+86 138 0000 0000";
        ok("create_member", {{"member", ann}});
        ok("create_member", {{"member", member_json("b", "Bob \"B\"", true, "2024-02-01T00:00:00.000Z")}});

        json full = vital_json("v-full", "a", "2024-03-01");
        // update() adds these keys to the ones vital_json() already set and overwrites those in
        // both, so this row fills the later fields while v-b further down leaves them out.
        full.update({{"height", 170.5},
                     {"weight", 65},
                     {"systolic", 120},
                     {"diastolic", 80},
                     {"heart_rate", 70},
                     {"blood_sugar", 5.6},
                     {"temperature", 36.8},
                     {"oxygen_saturation", 98.5},
                     {"time", "07:30"},
                     {"context", "fasting"},
                     {"notes", "早上\t空腹"}});
        ok("create_vital", {{"vital", full}});
        // The ids run against the order of creation: v-twin-2 is stored first. Sorting equal dates
        // and times by id would therefore swap the two and change the exported bytes.
        json twin_one = vital_json("v-twin-2", "a", "2024-04-01");
        json twin_two = vital_json("v-twin-1", "a", "2024-04-01");
        twin_one["time"] = twin_two["time"] = "08:00";
        ok("create_vital", {{"vital", twin_one}});
        ok("create_vital", {{"vital", twin_two}});
        // Stored last but dated first, so it is exported as vital_signs[0]. The expected errors
        // that name row 1 of the measurements count on this.
        ok("create_vital", {{"vital", vital_json("v-b", "b", "2023-12-31")}});

        // Made before the medications because plan p-a names r-a as its source record.
        json record = record_json("r-a", "a", "allergy", "2024-02-02");
        record["hospital"] = "协和\"医院\"\\";
        // A raw control character may not stand in a JSON string, so the export has to write it as
        // an escape and the restore has to turn it back into the same byte.
        record["content"] = std::string("控制字符\x01结束");
        record["updated_at"] = "2024-05-05T10:00:00.000Z";
        ok("create_record", {{"record", record}});
        ok("create_record", {{"record", record_json("r-b", "b", "vaccine", "2022-06-01")}});

        // A stopped plan on chosen weekdays with two doses recorded, and one taken as needed.
        json stopped = medication_json("p-a", "a", "2024-03-04", {"20:00", "08:00"});
        // Both doses recorded below fit the chosen weekdays and fall before the stop date:
        // 2024-03-04 is a Monday and 2024-03-06 a Wednesday.
        stopped.update({{"weekdays", {1, 3, 5}},
                        {"every_days", 2},
                        {"stop_date", "2024-04-01"},
                        {"stop_reason", "血压\"正常\""},
                        {"reminders", false},
                        {"source_record_id", "r-a"}});
        ok("create_medication", {{"medication", stopped}});
        // This plan has no times and starts on 2024-01-01, before p-a, so it is exported as
        // medications[0] and p-a as medications[1].
        json as_needed = medication_json("p-b", "b", "2024-01-01", {});
        as_needed["as_needed"] = true;
        ok("create_medication", {{"medication", as_needed}});
        // Pins the clock to 2024-03-09T16:00:00Z, later than both scheduled doses, so the times do
        // not depend on when the test runs. The clock stays pinned for the rest of the test that
        // called this.
        state_->now = [] { return doses::Clock::from_time_t(1710000000); };
        // Doses hang on a plan, so p-a has to exist by now. Two different statuses make sure that
        // a restore cannot pass by writing one fixed value.
        ok("record_dose",
           {{"medicationId", "p-a"}, {"scheduledAt", "2024-03-04T08:00"}, {"status", "taken"}});
        ok("record_dose",
           {{"medicationId", "p-a"}, {"scheduledAt", "2024-03-06T20:00"}, {"status", "skipped"}});
    }
};

// Builds the expected summary entry of one table. The four numbers share a type, so swapped
// arguments would still compile; keep to the order added, updated, kept, removed.
json counts(int added, int updated, int kept, int removed) {
    return {{"added", added}, {"updated", updated}, {"kept", kept}, {"removed", removed}};
}

// Goes round the full circle: export, wipe, restore into the emptied store, export again. Equal
// text at both ends shows that no field, order or escape was lost on the way.
TEST_F(RestoreTest, ExportWipeRestoreExportGivesTheSameBytes) {
    set_up_password();
    create_family();
    const std::string backup = exported();

    // The wipe takes the password with it, so a new one is set. Choosing a different one shows
    // that the backup text is not tied to the password in force when it was made.
    ok("wipe_all_data");
    set_up_password("new password");
    // Stops the test if the wipe left members behind, since the comparison at the end would then
    // prove nothing about the restore.
    ASSERT_EQ(ok("get_all_members"), json::array());

    json summary = restore(backup, "replace", "new password");
    // The name of the safety copy is matched by a fixed part only. The key is then erased so that
    // the rest of the summary can be compared as a whole.
    EXPECT_TRUE(summary["safety_copy"].get<std::string>().contains("-before-restore-")) << summary;
    summary.erase("safety_copy");
    // The store was empty, so each row of the family counts as added. The comparison is exact: a
    // table added to the summary needs an entry here, even when its counts are zero.
    EXPECT_EQ(summary, json({{"mode", "replace"},
                             {"members", counts(2, 0, 0, 0)},
                             {"vital_signs", counts(4, 0, 0, 0)},
                             {"medical_records", counts(2, 0, 0, 0)},
                             {"medications", counts(2, 0, 0, 0)},
                             {"dose_log", counts(2, 0, 0, 0)},
                             {"recurring_items", counts(0, 0, 0, 0)},
                             {"schedule_overrides", counts(0, 0, 0, 0)},
                             {"lab_panels", counts(0, 0, 0, 0)},
                             {"lab_tests", counts(0, 0, 0, 0)}}));
    EXPECT_EQ(exported(), backup);
}

// Makes the store differ from the backup in each way a replace has to undo: extra rows, a changed
// row and a deleted one. Settings and the password must come through untouched, except for a
// default member who no longer exists.
TEST_F(RestoreTest, ReplaceLeavesExactlyTheBackupAndKeepsSettingsAndThePassword) {
    set_up_password();
    create_family();
    const std::string backup = exported();
    // Rows the backup does not hold, a changed row, and settings naming a member.
    ok("create_member", {{"member", member_json("c", "Carl", false, "2024-06-01T00:00:00.000Z")}});
    ok("create_vital", {{"vital", vital_json("v-c", "c", "2024-06-02")}});
    // Keeps the id but drops the blood type, contacts and other extras, so the replace has to
    // bring back the whole row and not just the name.
    json renamed = member_json("a", "Renamed", false, "2024-01-01T00:00:00.000Z");
    ok("update_member", {{"member", renamed}});
    ok("delete_record", {{"id", "r-b"}});

    struct Case {
        std::string default_member;
        std::string default_after;
    };
    // A default member the backup lacks is cleared ("c" becomes ""), one it holds is kept ("a"),
    // and an unset one stays unset.
    const Case cases[] = {{"c", ""}, {"a", "a"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.default_member);
        ok("save_settings",
           {{"settings", {{"auto_lock_minutes", 17}, {"default_member_id", c.default_member}}}});
        // From the second pass on, the only change to undo is the extra member Carl, because the
        // pass before has already brought back Ann and r-b.
        restore(backup, "replace");
        EXPECT_EQ(exported(), backup);
        // The value 17 was saved after the backup was made, so finding it here shows that a
        // replace does not reset settings. The two switches were not sent with save_settings and
        // read as true.
        EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", 17},
                                            {"default_member_id", c.default_after},
                                            {"lock_on_desktop_lock", true},
                                            {"show_medicine_names", true}}));
        // Put the extra member back for the next case.
        ok("create_member", {{"member", member_json("c", "Carl", false, "2024-06-01T00:00:00.000Z")}});
    }
    // The counts of a replace over changed data: c and v-c removed, r-b added again.
    // c's plan and its dose removed with it.
    ok("create_vital", {{"vital", vital_json("v-c", "c", "2024-06-02")}});
    // The replaces in the loop brought r-b back, so it has to be deleted again for the summary to
    // show an added record.
    ok("delete_record", {{"id", "r-b"}});
    ok("create_medication", {{"medication", medication_json("p-c", "c", "2024-06-01")}});
    ok("record_dose", {{"medicationId", "p-c"}, {"scheduledAt", "2024-06-02T08:00"}, {"status", "taken"}});
    // Carl, his measurement, his plan and its dose are the rows the backup lacks. Each of those
    // tables should therefore report one removed row.
    const json summary = restore(backup, "replace");
    // A replace counts a row whose id was already here as updated even when its content is the
    // same, so "kept" stays at 0. Members a and b give the 2, Carl the 1 removed.
    EXPECT_EQ(summary["members"], counts(0, 2, 0, 1));
    EXPECT_EQ(summary["vital_signs"], counts(0, 4, 0, 1));
    // r-a was here and counts as updated; r-b had been deleted and counts as added.
    EXPECT_EQ(summary["medical_records"], counts(1, 1, 0, 0));
    EXPECT_EQ(summary["medications"], counts(0, 2, 0, 1));
    EXPECT_EQ(summary["dose_log"], counts(0, 2, 0, 1));
    EXPECT_EQ(exported(), backup);

    // Locking first makes the unlock a real test that the old password still opens the data after
    // several replaces.
    ok("lock");
    EXPECT_EQ(ok("unlock", {{"password", "secret"}}), nullptr);
}

// Deleted items never travel in a backup. A merge keeps them; a replace,
// after which the family is the backup's, forgets them (the safety copy
// taken before it still holds them).
TEST_F(RestoreTest, DeletedItemsStayOutOfBackupsAndAReplaceForgetsThem) {
    set_up_password();
    create_family();
    // One item is deleted by itself and one as a member with rows of his own, because those rows
    // must stay out of the backup as well.
    ok("delete_vital", {{"id", "v-b"}});
    ok("delete_member", {{"id", "a"}});
    const std::string backup = exported();
    // Searches the raw text, so a deleted id or name would be found in whatever table it turned
    // up. v-full and r-a were not deleted directly; they went with their member.
    for (const char* id : {"v-b", "v-full", "r-a", "安娜"}) {
        EXPECT_FALSE(backup.contains(id)) << id;
    }
    restore(backup, "merge");
    // Two entries, v-b and member a: the rows that went with the member are not listed on their
    // own.
    EXPECT_EQ(ok("list_deleted_items").size(), 2u);
    restore(backup, "replace");
    EXPECT_EQ(ok("list_deleted_items"), json::array());
    EXPECT_EQ(exported(), backup);
}

// Replace erases what is here, so the core itself asks for the master
// password: missing, empty or wrong, nothing is done (not even a safety
// copy), and a wrong one is answered as unlock answers it. Merge needs none.
TEST_F(RestoreTest, ReplaceNeedsTheMasterPasswordAndMergeDoesNot) {
    set_up_password();
    create_family();
    const std::string backup = exported();
    // Carl makes the store differ from the backup. Without him a replace that ran in spite of the
    // refusal would leave the same export and go unnoticed.
    ok("create_member", {{"member", member_json("c", "Carl", false, "2024-06-01T00:00:00.000Z")}});
    const std::string before = exported();
    // The expected text is taken from unlock itself, so the test holds the two commands to the
    // same answer without repeating the wording.
    const std::string wrong_password_text = error("unlock", {{"password", "wrong"}});
    const std::string missing_text =
        "命令 restore_backup 的参数 masterPassword 有误: 以替换方式恢复须输入主密码";

    struct Case {
        std::string what;
        // Typed as json so that a null can stand for "do not send the key", which an empty string
        // could not: that is a case of its own.
        json master_password;  // null: left out
        std::string error;
    };
    const Case cases[] = {
        {"left out", nullptr, missing_text},
        {"empty", "", missing_text},
        {"wrong", "wrong", wrong_password_text},
        {"another case", "SECRET", wrong_password_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json args = {{"backup", backup}, {"mode", "replace"}};
        // Sending null would test an ill-typed argument. Leaving the key out tests a missing one.
        if (!c.master_password.is_null()) {
            args["masterPassword"] = c.master_password;
        }
        EXPECT_EQ(error("restore_backup", args), c.error);
        EXPECT_EQ(exported(), before);
        // A replace makes its safety copy before it erases anything, so an empty list shows that
        // the refusal came before that step.
        EXPECT_EQ(ok("list_safety_copies"), json::array());
    }
    // A wrong password is the answer even when the backup cannot be read.
    EXPECT_EQ(error("restore_backup",
                    {{"backup", "{\"not\": \"a backup\""}, {"mode", "replace"}, {"masterPassword", "wrong"}}),
              wrong_password_text);
    // The counterpart of the check above: with the right password the same unreadable text gives
    // another error, so the first answer did come from the password.
    EXPECT_NE(
        error("restore_backup",
              {{"backup", "{\"not\": \"a backup\""}, {"mode", "replace"}, {"masterPassword", "secret"}}),
        wrong_password_text);

    // No masterPassword key is sent at all, unlike in the restore() helper, which passes one in
    // both modes.
    ok("restore_backup", {{"backup", backup}, {"mode", "merge"}});
    EXPECT_EQ(exported(), before);  // nothing newer in the backup; Carl stays
    ok("restore_backup", {{"backup", backup}, {"mode", "replace"}, {"masterPassword", "secret"}});
    EXPECT_EQ(exported(), backup);
}

// A backup from before versions were recorded: no format_version, members and
// measurements without the fields added since. It restores with those fields
// empty, and the next export is of this build's version.
TEST_F(RestoreTest, AVersionOneBackupRestores) {
    // Only the password is set up, so whatever is read back later comes from the backup.
    set_up_password();
    const std::string version_one = R"({
  "medical_records": [],
  "members": [
    {"birth_date": "1950-01-01", "created_at": "2020-01-01T00:00:00.000Z", "gender": "female",
     "id": "grandma", "is_default": true, "name": "外婆", "relationship": "parent"}
  ],
  "vital_signs": [
    {"blood_sugar": null, "created_at": "2020-02-01T00:00:00.000Z", "date": "2020-02-01", "diastolic": 85,
     "heart_rate": null, "height": null, "id": "old", "member_id": "grandma", "notes": "", "systolic": 140,
     "weight": 55.5}
  ]
})";
    // A backup without format_version is read as version 1. That is also why the arrays for
    // medications, doses and lab results may be left out of it.
    EXPECT_EQ(ok("preview_backup", {{"backup", version_one}})["format_version"], 1);
    restore(version_one, "replace");

    const json member = ok("get_all_members")[0];
    EXPECT_EQ(member["name"], "外婆");
    EXPECT_EQ(member["blood_type"], "");
    // The backup has no updated_at, so created_at stands in for it. A merge needs such a time to
    // decide which side is newer.
    EXPECT_EQ(member["updated_at"], "2020-01-01T00:00:00.000Z");  // last saved when made
    const json vital = ok("get_vitals", {{"memberId", "grandma"}})[0];
    EXPECT_EQ(vital["systolic"], 140);
    EXPECT_EQ(vital["weight"], 55.5);
    // Fields that are not in the backup take the empty value of their kind: null for a number, ""
    // for a text such as the time below.
    EXPECT_EQ(vital["temperature"], nullptr);
    EXPECT_EQ(vital["time"], "");
    EXPECT_EQ(vital["updated_at"], "2020-02-01T00:00:00.000Z");
    // Compared with the constant, so that raising the format version does not break this test.
    EXPECT_EQ(json::parse(exported())["format_version"], kBackupFormatVersion);
}

// Runs each broken backup through preview and through both restore modes. The three must give the
// same error, and the data must be the same after each case as before.
TEST_F(RestoreTest, ABadBackupChangesNothingAndSaysWhatAndWhere) {
    set_up_password();
    create_family();
    // Names a member of the family, so that the last check can tell whether a failed replace
    // cleared the default member.
    ok("save_settings", {{"settings", {{"auto_lock_minutes", 9}, {"default_member_id", "a"}}}});
    const std::string before = exported();
    // Edits address rows by index from 0, messages count from 1: erasing the date of
    // vital_signs[2] is reported as row 3. The export order is b, a for members, v-b, v-full and
    // then the twins for measurements, and p-b, p-a for medications.
    const json valid = json::parse(before);

    // `change` edits a copy of the valid backup; `text` (when set) is used as it is.
    struct Case {
        std::string name;
        // Empty when the case brings its own text. Text is needed where parsed JSON cannot hold
        // the fault, such as a key given twice or a broken bracket.
        std::function<void(json&)> change;
        std::string text;
        // The message after the common prefix. Left empty for the cut-off backup, whose error
        // position depends on the length of the export.
        std::string error;
    };
    const auto edit = [](std::function<void(json&)> change) { return change; };
    // Measurements of member "a" (the last without a date) with `unknown`
    // keys each past their fields, then `last` (a key and its value).
    const auto many_keys = [](std::size_t rows, std::size_t unknown, const std::string& last) {
        // Put together by hand because a json object holds each key once and would drop the
        // repeated one that these cases are about.
        std::string text =
            R"({"medical_records": [], "members": [{"id": "a", "name": "甲", "gender": "male", "birth_date": "",)"
            R"( "relationship": "self", "is_default": true, "created_at": "x"}], "vital_signs": [)";
        for (std::size_t row = 0; row < rows; ++row) {
            text += row == 0 ? "" : ", ";
            text += R"({"id": "v)" + std::to_string(row) +
                    R"(", "member_id": "a", "notes": "", "created_at": "x")";
            // The last row goes without a date so that a backup with no repeated key still fails,
            // at a known row. With one row, that row is also the last, and the repeated key has to
            // be reported ahead of the missing date.
            text += row + 1 == rows ? "" : R"(, "date": "2024-01-02")";
            // Writes x0, x1 and so on, the same names in each row. With 300 keys, a `last` of "x7"
            // repeats the eighth of them, while the same name in another row must not count as a
            // repeat.
            for (std::size_t key = 0; key < unknown; ++key) {
                text += ", \"x" + std::to_string(key) + "\": " + std::to_string(key);
            }
            text += row + 1 == rows ? last : "";
            text += "}";
        }
        return text + "]}";
    };
    const std::vector<Case> cases = {
        {"empty", nullptr, "  \n", "文件是空的"},
        {"not json", nullptr, "{\n  \"members\": [\n    }", "不是有效的 JSON（第 3 行第 5 列）"},
        {"cut off", nullptr, before.substr(0, before.size() / 2), ""},
        {"not utf-8", nullptr, "{\"members\": [], \"x\": \"\xC3(\"}", "不是有效的 JSON（第 1 行第 24 列）"},
        {"an array", nullptr, "[]", "备份须为 JSON 对象（以 { 开头），这不是本应用的备份"},
        {"a string", nullptr, "\"backup\"", "备份须为 JSON 对象（以 { 开头），这不是本应用的备份"},
        {"no members", edit([](json& b) { b.erase("members"); }), "", "缺少“members”数组"},
        {"records an object", edit([](json& b) { b["medical_records"] = json::object(); }), "",
         "“medical_records”须为数组"},
        {"row not an object", edit([](json& b) { b["members"].push_back(5); }), "",
         "members 第 3 条: 家庭成员须为 JSON 对象"},
        {"missing field", edit([](json& b) { b["vital_signs"][2].erase("date"); }), "",
         "vital_signs 第 3 条: 缺少字段“date”"},
        {"ill-typed field", edit([](json& b) { b["vital_signs"][0]["systolic"] = "120"; }), "",
         "vital_signs 第 1 条: 字段“systolic”须为 32 位整数"},
        {"refused value", edit([](json& b) { b["members"][1]["blood_type"] = "C"; }), "",
         "members 第 2 条: 字段“blood_type”：血型须为 A、B、AB、O 之一，或留空（未知）"},
        {"record ill-typed", edit([](json& b) { b["medical_records"][1]["title"] = nullptr; }), "",
         "medical_records 第 2 条: 字段“title”须为文本"},
        {"measurement of a stranger", edit([](json& b) { b["vital_signs"][3]["member_id"] = "ghost"; }), "",
         "vital_signs 第 4 条: 所属成员“ghost”不在备份的 members 中"},
        {"record of a stranger", edit([](json& b) { b["medical_records"][0]["member_id"] = "ghost"; }), "",
         "medical_records 第 1 条: 所属成员“ghost”不在备份的 members 中"},
        {"member removed", edit([](json& b) { b["members"].erase(0); }), "",
         "vital_signs 第 1 条: 所属成员“b”不在备份的 members 中"},
        {"key twice in a member", nullptr,
         R"({"medical_records": [], "members": [{"id": "a", "name": "甲", "gender": "male", "birth_date": "",)"
         R"( "relationship": "self", "is_default": true, "created_at": "x", "id": "b"}], "vital_signs": []})",
         "members 第 1 条: “id”出现了两次"},
        {"key twice in a measurement", nullptr,
         R"({"medical_records": [], "members": [{"id": "a", "name": "甲", "gender": "male", "birth_date": "",)"
         R"( "relationship": "self", "is_default": true, "created_at": "x"}], "vital_signs": [{"id": "v1",)"
         R"( "member_id": "a", "date": "2024-01-01", "notes": "", "created_at": "x"}, {"id": "v2",)"
         R"( "member_id": "a", "date": "2024-01-02", "systolic": 120, "notes": "", "systolic": 90,)"
         R"( "created_at": "x"}]})",
         "vital_signs 第 2 条: “systolic”出现了两次"},
        {"unknown key twice among many", nullptr, many_keys(1, 300, R"(, "x7": 0)"),
         "vital_signs 第 1 条: “x7”出现了两次"},
        {"field twice after many keys", nullptr, many_keys(1, 300, R"(, "id": 5)"),
         "vital_signs 第 1 条: “id”出现了两次"},
        {"many keys in each row, none twice", nullptr, many_keys(3, 300, ""),
         "vital_signs 第 3 条: 缺少字段“date”"},
        {"repeated member", edit([](json& b) { b["members"].push_back(b["members"][0]); }), "",
         "members 第 3 条: id“b”与第 1 条重复"},
        {"repeated measurement id", edit([](json& b) { b["vital_signs"][3]["id"] = "v-b"; }), "",
         "vital_signs 第 4 条: id“v-b”与第 1 条重复"},
        {"newer version", edit([](json& b) { b["format_version"] = kBackupFormatVersion + 1; }), "",
         "备份的格式版本为 " + std::to_string(kBackupFormatVersion + 1) + "，比本版本应用支持的 " +
             std::to_string(kBackupFormatVersion) + " 更新，请先升级应用再恢复"},
        // A newer version explains rows this build cannot read.
        {"newer version, unknown rows", edit([](json& b) {
             // Two faults at once: the version is too new and a row lacks its date. The version
             // has to be reported first, since it explains the other. The 7 must stay above
             // kBackupFormatVersion for this case to work.
             b["format_version"] = 7;
             b["vital_signs"][0].erase("date");
         }),
         "",
         "备份的格式版本为 7，比本版本应用支持的 " + std::to_string(kBackupFormatVersion) +
             " 更新，请先升级应用再恢复"},
        {"version as text", edit([](json& b) { b["format_version"] = "2"; }), "",
         "“format_version”须为正整数"},
        {"version zero", edit([](json& b) { b["format_version"] = 0; }), "", "“format_version”须为正整数"},
        {"version fraction", edit([](json& b) { b["format_version"] = 1.5; }), "",
         "“format_version”须为正整数"},
        {"a version-4 backup without plans", edit([](json& b) { b.erase("medications"); }), "",
         "缺少“medications”数组"},
        {"a version-4 backup without doses", edit([](json& b) { b.erase("dose_log"); }), "",
         "缺少“dose_log”数组"},
        {"a version-4 backup without recurring items", edit([](json& b) { b.erase("recurring_items"); }), "",
         "缺少“recurring_items”数组"},
        {"a version-4 backup without schedule changes", edit([](json& b) { b.erase("schedule_overrides"); }),
         "", "缺少“schedule_overrides”数组"},
        {"a version-4 backup without lab panels", edit([](json& b) { b.erase("lab_panels"); }), "",
         "缺少“lab_panels”数组"},
        {"plan of a stranger", edit([](json& b) { b["medications"][0]["member_id"] = "ghost"; }), "",
         "medications 第 1 条: 所属成员“ghost”不在备份的 members 中"},
        {"plan time not on the clock", edit([](json& b) { b["medications"][1]["times"][0] = "8点"; }), "",
         "medications 第 2 条: 字段“times”：服药时间须为 00:00 到 23:59 之间的“时:分”"},
        {"plan weekdays not numbers", edit([](json& b) { b["medications"][1]["weekdays"] = {"周一"}; }), "",
         "medications 第 2 条: 字段“weekdays”须为整数列表"},
        {"plan stopped before it started",
         edit([](json& b) { b["medications"][1]["stop_date"] = "2024-03-01"; }), "",
         "medications 第 2 条: 停用日期不能早于开始日期"},
        {"dose of a stranger plan", edit([](json& b) {
             // The id is changed along with the plan. Otherwise the row would break the rule that
             // a dose id is medication_id@scheduled_at, which the next case covers, as well as
             // naming an unknown plan.
             b["dose_log"][0]["medication_id"] = "ghost";
             b["dose_log"][0]["id"] = "ghost@2024-03-04T08:00";
         }),
         "", "dose_log 第 1 条: 所属用药计划“ghost”不在备份的 medications 中"},
        {"dose id not its plan and time", edit([](json& b) { b["dose_log"][1]["id"] = "other"; }), "",
         "dose_log 第 2 条: 字段“id”须为“medication_id@scheduled_at”"},
        {"array twice", nullptr,
         R"({"members": [], "members": [], "medical_records": [], "vital_signs": []})",
         "“members”出现了两次"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        if (c.change) {
            // Each case edits a fresh copy, so one case's fault cannot leak into the next.
            json changed = valid;
            c.change(changed);
            text = changed.dump(2);
        }
        for (const char* mode : {"replace", "merge"}) {
            // The password is the right one, so the error can only be about the backup.
            const std::string restored =
                error("restore_backup", {{"backup", text}, {"mode", mode}, {"masterPassword", "secret"}});
            const std::string previewed = error("preview_backup", {{"backup", text}});
            // A user who previews first must not meet a different complaint when restoring, so the
            // two texts have to match exactly.
            EXPECT_EQ(restored, previewed);
            if (!c.error.empty()) {
                EXPECT_EQ(restored, "备份文件有误: " + c.error);
            } else {
                // Half of the export ends in the middle of the data. The wording is checked up to
                // the line number, and the message itself is printed on failure.
                EXPECT_TRUE(
                    restored.starts_with("备份文件有误: 文件不完整，可能未复制完。不是有效的 JSON（第 "))
                    << restored;
            }
        }
        EXPECT_EQ(exported(), before);
    }
    // The export holds no settings, so the comparison in the loop cannot show this; it has to be
    // asked for separately.
    EXPECT_EQ(ok("get_settings")["default_member_id"], "a");
}

// The store refusing the last row of a restore undoes the whole restore,
// the emptied tables of a replace included.
TEST_F(RestoreTest, AStoreFailurePartWayUndoesTheWholeRestore) {
    set_up_password();
    create_family();
    const std::string before = exported();
    json backup = json::parse(before);
    // Appended after the family's own records, so the store has already taken other rows of the
    // same restore when this one is refused.
    backup["medical_records"].push_back(record_json("r-refused", "a", "checkup", "2024-07-01"));
    // A second connection to the same database file. The trigger becomes part of the stored
    // schema, so it also fires for inserts made through the application's own connection.
    RawConnection raw(dir_.file("kinfolio.db"));
    // ABORT undoes only the statement that failed and leaves the transaction open with its earlier
    // changes. Getting back to the state before is therefore the work of the restore, not of the
    // trigger.
    raw.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON medical_records WHEN NEW.id='r-refused' "
        "BEGIN SELECT RAISE(ABORT, 'planted refusal'); END");
    for (const char* mode : {"replace", "merge"}) {
        SCOPED_TRACE(mode);
        // The text planted in the trigger has to come through, which shows that the restore failed
        // at this row and not earlier for another reason.
        EXPECT_EQ(error("restore_backup",
                        {{"backup", backup.dump()}, {"mode", mode}, {"masterPassword", "secret"}}),
                  "数据库错误: planted refusal");
        EXPECT_EQ(exported(), before);
    }
}

// Merge: an id on both sides keeps the side saved later (its updated_at); a
// tie keeps the row here; ids on one side only are added or kept. A stamp
// more than a day ahead of now is not believed: it never wins, and a row
// here stamped so gives way to a believable backup row.
TEST_F(RestoreTest, MergeKeepsTheNewerSideOfEachId) {
    set_up_password();
    enum class Winner { Here, Backup };
    struct Case {
        // Used as the tail of the row ids, so "tie" gives m-tie, v-tie, r-tie and p-tie.
        std::string id;
        std::string here;    // the stored row's time, "" when not stored
        std::string backup;  // the backup row's time, "" when not in the backup
        Winner winner;
    };
    // The pairs sit on the edges of the rule: one millisecond is enough to win, an equal time is
    // not. When both stamps are too far ahead neither is believed, so the row here stays although
    // the backup's stamp is a day later. A stamp may also be a bare date.
    const std::vector<Case> cases = {
        {"only-here", "2024-01-01T00:00:00.000Z", "", Winner::Here},
        {"only-backup", "", "2024-01-01T00:00:00.000Z", Winner::Backup},
        {"backup-newer", "2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00.001Z", Winner::Backup},
        {"here-newer", "2024-03-01T00:00:00.000Z", "2024-02-28T23:59:59.999Z", Winner::Here},
        {"tie", "2024-01-01T00:00:00.000Z", "2024-01-01T00:00:00.000Z", Winner::Here},
        {"backup-from-the-future", "2024-01-01T00:00:00.000Z", "9999-12-31T00:00:00.000Z", Winner::Here},
        {"backup-date-only-future", "2024-01-01T00:00:00.000Z", "9999-12-31", Winner::Here},
        {"here-from-the-future", "9999-12-31T00:00:00.000Z", "2024-01-01T00:00:00.000Z", Winner::Backup},
        {"both-from-the-future", "9999-12-30T00:00:00.000Z", "9999-12-31T00:00:00.000Z", Winner::Here},
    };
    // Every member owns the measurements and records of the same case, so a
    // winning row is seen by its texts ("here"/"backup").
    // Its plans too; the doses of each case belong to one plan on both sides.
    json backup = {{"format_version", kBackupFormatVersion},
                   {"members", json::array()},
                   {"vital_signs", json::array()},
                   {"medical_records", json::array()},
                   {"medications", json::array()},
                   {"dose_log", json::array()},
                   {"recurring_items", json::array()},
                   {"schedule_overrides", json::array()},
                   {"lab_panels", json::array()},
                   {"attachments", json::array()},
                   {"lab_tests", json::array()}};
    // The backup's member of each case, who owns its rows there.
    backup["members"].push_back(member_json("owner", "backup", false, "2000-01-01T00:00:00.000Z"));
    // Has the same stamp on both sides, so it is a tie and must keep the name "here". The other
    // tables' rows belong to this member, which lets one memberId read them back.
    ok("create_member", {{"member", member_json("owner", "here", false, "2000-01-01T00:00:00.000Z")}});
    // Sent to the store and put into the backup as the same row, so that the doses have their plan
    // on both sides and the plan itself is one more tie.
    const json dosed_plan = medication_json("dosed", "owner", "2024-01-01");
    backup["medications"].push_back(dosed_plan);
    ok("create_medication", {{"medication", dosed_plan}});
    // Gives each case its own day, and so its own dose id. A single digit is put after
    // "2024-01-0", which makes valid dates for up to nine cases, the number listed above.
    int day = 0;
    for (const Case& c : cases) {
        // The side is written into the notes to show later which row won. created_at is the same
        // on both sides, so updated_at alone decides.
        const auto plan = [&](const std::string& side, const std::string& time) {
            json row = medication_json("p-" + c.id, "owner", "2024-01-01");
            row["notes"] = side;
            row["created_at"] = "2000-01-01T00:00:00.000Z";
            row["updated_at"] = time;
            return row;
        };
        // "taken" here, "skipped" in the backup.
        const std::string scheduled_at = "2024-01-0" + std::to_string(++day) + "T08:00";
        // Both sides build the id from the same plan and scheduled time, so their doses meet as
        // one id and only status and times differ.
        const auto dose = [&](const std::string& status, const std::string& time) {
            return DoseRecord{dose_id("dosed", scheduled_at), "dosed", scheduled_at, status, time, time};
        };
        if (!c.here.empty()) {
            ok("create_medication", {{"medication", plan("here", c.here)}});
            // Written to the database directly because the test needs to choose the dose's stamp;
            // the record_dose calls in this suite pass only plan, time and status.
            ASSERT_TRUE(state_->database->save_dose(dose("taken", c.here)));
        }
        if (!c.backup.empty()) {
            backup["medications"].push_back(plan("backup", c.backup));
            const DoseRecord row = dose("skipped", c.backup);
            backup["dose_log"].push_back({{"id", row.id},
                                          {"medication_id", row.medication_id},
                                          {"scheduled_at", row.scheduled_at},
                                          {"status", row.status},
                                          {"recorded_at", row.recorded_at},
                                          {"updated_at", row.updated_at}});
        }
    }
    // Starts again at 0 so that the checking loop at the end counts through the same days. The
    // loop just below does not touch it.
    day = 0;
    for (const Case& c : cases) {
        const auto member = [&](const std::string& side, const std::string& time) {
            // The name carries the side, as notes do for measurements and the title for records.
            json row = member_json("m-" + c.id, side, false, "2000-01-01T00:00:00.000Z");
            row["updated_at"] = time;
            return row;
        };
        const auto vital = [&](const std::string& side, const std::string& time) {
            json row = vital_json("v-" + c.id, "owner", "2024-01-01");
            row["notes"] = side;
            row["created_at"] = "2000-01-01T00:00:00.000Z";
            row["updated_at"] = time;
            return row;
        };
        const auto record = [&](const std::string& side, const std::string& time) {
            json row = record_json("r-" + c.id, "owner", "checkup", "2024-01-01");
            row["title"] = side;
            row["created_at"] = "2000-01-01T00:00:00.000Z";
            row["updated_at"] = time;
            return row;
        };
        // An empty time means that this side has no such row, so only-backup stores nothing here
        // and only-here adds nothing to the backup.
        if (!c.here.empty()) {
            ok("create_member", {{"member", member("here", c.here)}});
            ok("create_vital", {{"vital", vital("here", c.here)}});
            ok("create_record", {{"record", record("here", c.here)}});
        }
        if (!c.backup.empty()) {
            backup["members"].push_back(member("backup", c.backup));
            backup["vital_signs"].push_back(vital("backup", c.backup));
            backup["medical_records"].push_back(record("backup", c.backup));
        }
    }
    const json summary = restore(backup.dump(), "merge");
    // Added: only-backup. Updated: backup-newer, here-from-the-future. Kept: here-newer, tie, the
    // other two from the future (and the owner, a tie).
    EXPECT_EQ(summary["members"], counts(1, 2, 6, 0));
    // The counts cover the eight rows in the backup: 1 + 2 + 5. The five kept are here-newer, tie,
    // both cases with only the backup's stamp in the future, and both-from-the-future. The row of
    // only-here is in no count, as the backup does not name it.
    EXPECT_EQ(summary["vital_signs"], counts(1, 2, 5, 0));
    EXPECT_EQ(summary["medical_records"], counts(1, 2, 5, 0));
    EXPECT_EQ(summary["medications"], counts(1, 2, 6, 0));  // and the dosed plan, a tie
    EXPECT_EQ(summary["dose_log"], counts(1, 2, 5, 0));

    const json members = ok("get_all_members");
    const json vitals = ok("get_vitals", {{"memberId", "owner"}});
    const json records = ok("get_records", {{"memberId", "owner"}, {"recordType", ""}});
    const json plans = ok("get_medications", {{"memberId", "owner"}});
    // Keyed by scheduled time, which differs from case to case because each one has its own day.
    std::map<std::string, std::string> dose_status;
    const auto doses = state_->database->get_doses_of_member("owner");
    // Has to stop the test here, since the loop below dereferences the result.
    ASSERT_TRUE(doses);
    for (const DoseRecord& dose : *doses) {
        dose_status[dose.scheduled_at] = dose.status;
    }
    // Returns the text "missing" for an id that is not found, so a lost row shows up as a readable
    // mismatch under the name of its case.
    const auto text_of = [](const json& rows, const std::string& id, const char* key) -> std::string {
        for (const json& row : rows) {
            if (row["id"] == id) {
                return row[key];
            }
        }
        return "missing";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string side = c.winner == Winner::Here ? "here" : "backup";
        EXPECT_EQ(text_of(members, "m-" + c.id, "name"), side);
        EXPECT_EQ(text_of(vitals, "v-" + c.id, "notes"), side);
        EXPECT_EQ(text_of(records, "r-" + c.id, "title"), side);
        EXPECT_EQ(text_of(plans, "p-" + c.id, "notes"), side);
        // Rebuilds the same times as the first loop, 2024-01-01 for the first case and 2024-01-09
        // for the last, so the cases must be walked in the same order.
        const std::string scheduled_at = "2024-01-0" + std::to_string(++day) + "T08:00";
        // A dose that is not in the map reads as an empty string, which matches neither status and
        // so fails the check.
        EXPECT_EQ(dose_status[scheduled_at], c.winner == Winner::Here ? "taken" : "skipped");
    }
    EXPECT_EQ(text_of(members, "owner", "name"), "here");
}

// A newer measurement from the backup moves to the backup's member, and a
// default member here stays the only default.
TEST_F(RestoreTest, MergeOverwritesTheWholeRowAndKeepsOneDefaultMember) {
    set_up_password();
    ok("create_member", {{"member", member_json("here", "Here", true, "2024-01-01T00:00:00.000Z")}});
    // The same json is stored here and then changed for the backup, so both sides share the id "v"
    // and differ just in the three fields set below.
    json vital = vital_json("v", "here", "2024-01-01");
    ok("create_vital", {{"vital", vital}});

    vital["member_id"] = "there";
    // A later time than the stored row's makes the backup side win. Were the two equal, the row
    // here would stay where it is.
    vital["created_at"] = "2025-01-01T00:00:00.000Z";
    vital["systolic"] = 111;
    // Carries no format_version, so it counts as version 1 and may leave out the arrays that later
    // versions require. Its member is marked as default too, which sets up the clash with the one
    // here.
    const json backup = {{"members", {member_json("there", "There", true, "2023-01-01T00:00:00.000Z")}},
                         {"vital_signs", {vital}},
                         {"medical_records", json::array()}};
    restore(backup.dump(), "merge");

    // The row must have moved, not been copied: nothing is left with the old member.
    EXPECT_EQ(ok("get_vitals", {{"memberId", "here"}}), json::array());
    const json moved = ok("get_vitals", {{"memberId", "there"}});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]["systolic"], 111);
    EXPECT_EQ(moved[0]["created_at"], "2025-01-01T00:00:00.000Z");
    const json members = ok("get_all_members");
    ASSERT_EQ(members.size(), 2u);
    // The default member is listed first, although "there" has the earlier created_at.
    EXPECT_EQ(members[0]["id"], "here");
    EXPECT_EQ(members[0]["is_default"], true);
    // The backup marks "there" as default, but the flag is dropped on the way in because a default
    // member exists here.
    EXPECT_EQ(members[1]["is_default"], false);
}

// Builds a backup and a store that differ in both directions, then checks the complete preview:
// what the backup holds, what of it is not here, and what a replace would delete.
TEST_F(RestoreTest, PreviewDescribesTheBackupAgainstTheDataHereAndChangesNothing) {
    set_up_password();
    create_family();
    json backup = json::parse(exported());
    // A second member marked as default next to Bob, which is what the expected problem text
    // reports. He owns no rows, so his dates have to come out empty.
    backup["members"].push_back(member_json("new", "新成员", true, "2024-08-01T00:00:00.000Z"));
    // Deleted after the backup was taken, so these two rows are in the backup but not here: r-b
    // counts as not here for Bob, v-twin-1 for Ann.
    ok("delete_record", {{"id", "r-b"}});
    ok("delete_vital", {{"id", "v-twin-1"}});
    const std::string before = exported();

    const json preview = ok("preview_backup", {{"backup", backup.dump()}});
    EXPECT_EQ(exported(), before);
    // The first and last dates span measurements and records together: Bob's run from his
    // 2022-06-01 vaccine record to his 2023-12-31 measurement. Plans do not count, or his plan
    // from 2024-01-01 would be the last date.
    const json expected = {
        {"format_version", kBackupFormatVersion},
        {"encrypted", false},
        {"member_count", 3},
        {"vital_count", 4},
        {"record_count", 2},
        {"medication_count", 2},
        {"dose_count", 2},
        {"recurring_item_count", 0},
        {"schedule_override_count", 0},
        // a, b, three measurements, r-a, two plans, two doses (v-twin-1 and r-b were deleted
        // here, "new" never stored).
        {"existing_ids", 10},
        {"members",
         {{{"id", "b"},
           {"name", "Bob \"B\""},
           {"vital_count", 1},
           {"record_count", 1},
           {"first_date", "2022-06-01"},
           {"last_date", "2023-12-31"},
           {"exists", true},
           {"vitals_not_here", 0},
           {"records_not_here", 1},
           {"lab_panel_count", 0},
           {"lab_panels_not_here", 0},
           {"attachment_count", 0}},
          {{"id", "a"},
           {"name", "安娜"},
           {"vital_count", 3},
           {"record_count", 1},
           {"first_date", "2024-02-02"},
           {"last_date", "2024-04-01"},
           {"exists", true},
           {"vitals_not_here", 1},
           {"records_not_here", 0},
           {"lab_panel_count", 0},
           {"lab_panels_not_here", 0},
           {"attachment_count", 0}},
          {{"id", "new"},
           {"name", "新成员"},
           {"vital_count", 0},
           {"record_count", 0},
           {"first_date", ""},
           {"last_date", ""},
           {"exists", false},
           {"vitals_not_here", 0},
           {"records_not_here", 0},
           {"lab_panel_count", 0},
           {"lab_panels_not_here", 0},
           {"attachment_count", 0}}}},
        {"problems", {"备份中有 2 位成员都标为默认成员"}},
        // Every row here is in the backup: a replace deletes nothing of them.
        {"replace_removes",
         {{{"id", "b"},
           {"name", "Bob \"B\""},
           {"in_backup", true},
           {"vital_count", 1},
           {"record_count", 0},
           {"vitals_removed", 0},
           {"records_removed", 0},
           {"lab_panel_count", 0},
           {"lab_panels_removed", 0}},
          {{"id", "a"},
           {"name", "安娜"},
           {"in_backup", true},
           {"vital_count", 2},
           {"record_count", 1},
           {"vitals_removed", 0},
           {"records_removed", 0},
           {"lab_panel_count", 0},
           {"lab_panels_removed", 0}}}},
        {"lab_panel_count", 0},
        {"lab_test_count", 0},
        {"lab_tests_not_here", 0},
        {"attachment_count", 0},
    };
    // An exact comparison, so a field added to the preview must be added above. Ann has 3
    // measurements under "members", which counts the backup, and 2 under "replace_removes", which
    // counts what is here.
    EXPECT_EQ(preview, expected);

    // A backup without members is valid and gives no error. The preview warns of it instead,
    // because a replace would leave nothing.
    const json empty =
        ok("preview_backup", {{"backup", R"({"members": [], "vital_signs": [], "medical_records": []})"}});
    EXPECT_EQ(empty["problems"], json({"备份中没有任何成员：以“替换”方式恢复会清空现有的全部成员和记录"}));
    EXPECT_EQ(empty["existing_ids"], 0);
}

// Per member here, the preview counts what a replace deletes: a member the
// backup lacks loses everything; a member in both loses the rows whose ids
// the backup lacks. The replace then removes exactly those counts.
TEST_F(RestoreTest, PreviewCountsWhatAReplaceDeletesOfEachMemberHere) {
    // Three kinds of member are set up here: one in both places with some rows missing from the
    // backup, one the backup lacks, and one in both without any rows.
    set_up_password();
    ok("create_member", {{"member", member_json("both", "奶奶", true, "2024-01-01T00:00:00.000Z")}});
    ok("create_member", {{"member", member_json("only-here", "爷爷", false, "2024-02-01T00:00:00.000Z")}});
    ok("create_member", {{"member", member_json("empty", "小宝", false, "2024-03-01T00:00:00.000Z")}});
    // The backup will hold only "kept" of these three, so 3 - 1 = 2 measurements are to be lost.
    for (const char* id : {"kept", "lost-1", "lost-2"}) {
        ok("create_vital", {{"vital", vital_json(id, "both", "2024-05-01")}});
    }
    ok("create_record", {{"record", record_json("r-lost", "both", "allergy", "2024-05-02")}});
    for (const char* id : {"g-1", "g-2", "g-3", "g-4"}) {
        ok("create_vital", {{"vital", vital_json(id, "only-here", "2024-06-01")}});
    }
    ok("create_record", {{"record", record_json("g-r", "only-here", "vaccine", "2024-06-02")}});

    json kept = vital_json("kept", "both", "2024-05-01");
    // The member "new" and the measurement "fresh" exist only in the backup. A replace adds them
    // and deletes nothing of theirs, so they must not show up in the list of losses.
    const json backup = {{"members",
                          {member_json("both", "奶奶", true, "2024-01-01T00:00:00.000Z"),
                           member_json("empty", "小宝", false, "2024-03-01T00:00:00.000Z"),
                           member_json("new", "新成员", false, "2024-04-01T00:00:00.000Z")}},
                         {"vital_signs", {kept, vital_json("fresh", "new", "2024-07-01")}},
                         {"medical_records", json::array()}};

    const json removes = ok("preview_backup", {{"backup", backup.dump()}})["replace_removes"];
    // The numbers come as two pairs, first what the member has here (measurements, records), then
    // how many of those a replace deletes. Lab results play no part in this test and stay 0.
    const auto loss = [](const char* id, const char* name, bool in_backup, int vitals, int records,
                         int vitals_removed, int records_removed) {
        return json{{"id", id},
                    {"name", name},
                    {"in_backup", in_backup},
                    {"vital_count", vitals},
                    {"record_count", records},
                    {"vitals_removed", vitals_removed},
                    {"records_removed", records_removed},
                    {"lab_panel_count", 0},
                    {"lab_panels_removed", 0}};
    };
    // "both" loses 2 of 3 measurements and its single record, "only-here" loses all 4 and 1.
    // "empty" is listed with zeros, so a member is not left out for having nothing to lose.
    EXPECT_EQ(removes,
              json({loss("both", "奶奶", true, 3, 1, 2, 1), loss("only-here", "爷爷", false, 4, 1, 4, 1),
                    loss("empty", "小宝", true, 0, 0, 0, 0)}));

    // Adds up the preview's own figures, not fixed numbers, so that the replace is held to what
    // the user was told: 2 + 4 measurements, 1 + 1 records and 1 member.
    int64_t vitals_removed = 0;
    int64_t records_removed = 0;
    int64_t members_removed = 0;
    for (const json& member : removes) {
        vitals_removed += member["vitals_removed"].get<int64_t>();
        records_removed += member["records_removed"].get<int64_t>();
        // A member in the backup stays, whatever rows he loses, so only one the backup lacks
        // counts as removed.
        members_removed += member["in_backup"].get<bool>() ? 0 : 1;
    }
    // Runs on the same data and the same backup as the preview. Any change in between would make
    // the two sets of counts incomparable.
    const json result = restore(backup.dump(), "replace");
    EXPECT_EQ(result["vital_signs"]["removed"], vitals_removed);
    EXPECT_EQ(result["medical_records"]["removed"], records_removed);
    EXPECT_EQ(result["members"]["removed"], members_removed);
}

}  // namespace
}  // namespace kinfolio::testing
