/*
 * Checks the way from a request to a reply: the name is matched, the arguments are decoded, the
 * lock is asked, the command runs, and failures come back as text. decodable_arguments holds one
 * good call for each guarded command. One test takes keys out of these calls to compare the table
 * with its decoders, another sends them while locked. Tests that walk command_table reach a new
 * row by themselves, but fail until it has a call to go with it. Commands within a test share one
 * AppState, so setting a password, locking or wiping decides what the later calls may do.
 */
#include <functional>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "commands/command_table.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// The only commands served while locked.
const std::set<std::string, std::less<>> kServedWhileLocked = {"check_has_master_password",
                                                               "setup_master_password", "unlock", "lock"};

// Arguments that decode, for every command the lock guards.
std::map<std::string, json, std::less<>> decodable_arguments() {
    // The ids here need not be stored: the calls are either just decoded or refused at the lock,
    // so nothing looks them up.
    const json member = member_json("m1", "Ann", true, "2024-01-01T00:00:00.000Z");
    const json recurring = {{"id", "c1"},
                            {"member_id", "m1"},
                            {"title", "年度体检"},
                            {"every_months", 12},
                            {"in_month", 0},
                            {"start_date", "2024-06-01"},
                            {"created_at", "2024-01-01T00:00:00.000Z"},
                            {"updated_at", "2024-01-01T00:00:00.000Z"}};
    // Each call carries its required keys and no optional ones, because the shape test compares
    // the two sets and fails on an optional key. So preview_backup goes without the password that
    // a later test gives it, while get_records has to send an empty recordType.
    return {
        {"create_member", {{"member", member}}},
        {"get_all_members", json::object()},
        {"update_member", {{"member", member}}},
        {"delete_member", {{"id", "m1"}}},
        {"create_vital", {{"vital", vital_json("v1", "m1", "2024-01-01")}}},
        {"get_vitals", {{"memberId", "m1"}}},
        {"update_vital", {{"vital", vital_json("v1", "m1", "2024-01-01")}}},
        {"delete_vital", {{"id", "v1"}}},
        {"create_record", {{"record", record_json("r1", "m1", "allergy", "2024-01-01")}}},
        {"get_records", {{"memberId", "m1"}, {"recordType", ""}}},
        {"update_record", {{"record", record_json("r1", "m1", "allergy", "2024-01-01")}}},
        {"delete_record", {{"id", "r1"}}},
        {"create_medication", {{"medication", medication_json("p1", "m1", "2024-01-01")}}},
        {"update_medication", {{"medication", medication_json("p1", "m1", "2024-01-01")}}},
        {"delete_medication", {{"id", "p1"}}},
        {"get_medications", {{"memberId", "m1"}}},
        {"record_dose", {{"medicationId", "p1"}, {"scheduledAt", "2024-01-02T08:00"}, {"status", "taken"}}},
        {"get_dose_log", {{"memberId", "m1"}, {"from", "2024-01-01"}, {"to", "2024-01-07"}}},
        {"get_summary", {{"memberId", "m1"}}},
        {"get_due_items", {{"memberId", ""}}},
        {"get_recurring_items", {{"memberId", "m1"}}},
        {"create_recurring_item", {{"item", recurring}}},
        {"update_recurring_item", {{"item", recurring}}},
        {"delete_recurring_item", {{"id", "c1"}}},
        {"set_schedule_override",
         {{"memberId", "m1"},
          {"itemKey", "schedule:卡介苗:1"},
          {"notApplicable", true},
          {"dueDate", ""},
          {"updatedAt", "2024-01-02T00:00:00.000Z"}}},
        {"create_lab_panel", {{"panel", lab_panel_json("p1", "m1", "2024-01-01")}}},
        {"get_lab_panels", {{"memberId", "m1"}}},
        {"update_lab_panel", {{"panel", lab_panel_json("p1", "m1", "2024-01-01")}}},
        {"delete_lab_panel", {{"id", "p1"}}},
        {"get_lab_catalogue", json::object()},
        {"add_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}}},
        {"update_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}}},
        {"delete_lab_test", {{"id", "t1"}}},
        {"parse_lab_text", {{"text", "总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑"}}},
        {"get_settings", json::object()},
        {"save_settings", {{"settings", {{"auto_lock_minutes", 9}, {"default_member_id", "m1"}}}}},
        {"export_data", json::object()},
        {"export_encrypted_backup", {{"password", "backup"}}},
        {"wipe_all_data", json::object()},
        {"list_safety_copies", json::object()},
        {"read_safety_copy", {{"fileName", "kinfolio-2026-12-16_143005-before-wipe.db"}}},
        {"list_deleted_items", json::object()},
        {"restore_deleted_item", {{"id", 1}}},
        {"discard_deleted_item", {{"id", 1}}},
        {"get_reminder_status", json::object()},
        {"set_background_reminders", {{"enabled", true}}},
        {"search", {{"text", "血脂"}, {"memberId", ""}}},
        {"change_master_password", {{"oldPassword", "secret"}, {"newPassword", "other"}}},
        {"preview_backup", {{"backup", R"({"medical_records": [], "members": [], "vital_signs": []})"}}},
        {"restore_backup",
         {{"backup", R"({"medical_records": [], "members": [], "vital_signs": []})"}, {"mode", "replace"}}},
        // The owner (recordId or labPanelId) is checked by the command, not by the decoder.
        {"add_attachment", {{"fileName", "a.png"}, {"mimeType", "image/png"}, {"data", "AAAA"}}},
        {"get_attachment", {{"id", "f1"}}},
        {"delete_attachment", {{"id", "f1"}}},
        {"get_attachment_preview", {{"id", "f1"}}},
        {"get_attachment_page", {{"id", "f1"}, {"page", 0}}},
        {"list_attachments", json::object()},
        {"get_attachment_usage", json::object()},
    };
}

// Each row's shape (the page's contract) names exactly the keys its decoder
// reads: the required keys are those a decodable call carries, each of them
// missing fails on that key, and a key that may be left out decodes when null.
TEST(CommandShapeTest, EveryRowDeclaresTheKeysItsDecoderReads) {
    // A copy, completed with the four commands served while locked, so that each row of the table
    // finds its call.
    auto calls = decodable_arguments();
    calls.insert({{"check_has_master_password", json::object()},
                  {"setup_master_password", {{"password", "secret"}}},
                  {"unlock", {{"password", "secret"}}},
                  {"lock", json::object()}});
    for (const commands::CommandEntry& entry : commands::command_table()) {
        const auto call = calls.find(entry.name);
        ASSERT_NE(call, calls.end()) << "no decodable call of " << entry.name;
        std::set<std::string> required;
        for (const commands::ArgumentShape& argument : entry.arguments) {
            // A fresh copy for each argument, so that one key at a time is changed and the error
            // can be blamed on it.
            json args = call->second;
            if (argument.may_be_left_out) {
                EXPECT_FALSE(args.contains(argument.key)) << entry.name << " " << argument.key;
                // Null has to count as left out: the decoder must accept the key with no value in
                // it.
                args[argument.key] = nullptr;
                EXPECT_TRUE(entry.decode(args).has_value()) << entry.name << " " << argument.key;
                continue;
            }
            required.insert(std::string(argument.key));
            args.erase(std::string(argument.key));
            const auto decoded = entry.decode(args);
            ASSERT_FALSE(decoded.has_value()) << entry.name << " decodes without " << argument.key;
            // The error must name the key that was taken out. get_records without recordType still
            // has its memberId, so it has to complain about recordType.
            EXPECT_EQ(decoded.error().key(), argument.key) << entry.name;
        }
        std::set<std::string> given;
        for (const auto& [key, value] : call->second.items()) {
            given.insert(key);
        }
        // Comparing whole sets works both ways: it finds a key the call carries but the row does
        // not declare as required, and a required key the call does not carry.
        EXPECT_EQ(required, given) << entry.name;
        // The untouched call must decode, or the failures above could have had another cause than
        // the erased key.
        EXPECT_TRUE(entry.decode(call->second).has_value()) << entry.name;
    }
}

// Compares the table with kServedWhileLocked in both directions, so opening a further command to a
// locked session needs a change in both places.
TEST_F(CommandTest, TheLockColumnServesExactlyTheMasterPasswordCommandsWhileLocked) {
    std::set<std::string, std::less<>> names;
    for (const commands::CommandEntry& entry : commands::command_table()) {
        // insert reports false for a name already seen. Names must be unique, since a lookup by
        // name stops at one row.
        EXPECT_TRUE(names.insert(std::string(entry.name)).second) << "twice: " << entry.name;
        const bool open = entry.access == commands::Access::Open;
        // Fails for an open row that is not in the set as well as for a guarded row that is.
        EXPECT_EQ(open, kServedWhileLocked.contains(entry.name)) << entry.name;
    }
    // The loop above cannot notice a name in the set that has no row at all; this one does.
    for (const auto& name : kServedWhileLocked) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

// Stores a little data, locks, sends each guarded command and then compares the data with what it
// was. The calls include wipes, deletes and a replacing restore, so one that ran despite its
// refusal would show in the export.
TEST_F(CommandTest, EveryGuardedCommandIsRefusedWhileLockedAndChangesNothing) {
    set_up_password();
    ok("create_member", {{"member", member_json("m0", "Kept", false, "2023-01-01T00:00:00.000Z")}});
    ok("create_vital", {{"vital", vital_json("v0", "m0", "2023-02-02")}});
    const std::string before = ok("export_data").get<std::string>();
    ok("lock");

    const auto arguments = decodable_arguments();
    for (const commands::CommandEntry& entry : commands::command_table()) {
        // Open commands are served while locked, so they have no refusal to check.
        if (entry.access == commands::Access::Open) {
            continue;
        }
        const auto args = arguments.find(entry.name);
        ASSERT_NE(args, arguments.end()) << "no test arguments for " << entry.name;
        // Arguments are decoded before the lock is asked, so this text appears only for calls that
        // decode; a bad argument would give its own error instead.
        EXPECT_EQ(error(std::string(entry.name), args->second), "应用已锁定") << entry.name;
    }

    ok("unlock", {{"password", "secret"}});
    EXPECT_EQ(ok("export_data").get<std::string>(), before);
    // The loop sent save_settings with 9 minutes and m1. The defaults, 5 and an empty member, show
    // that it was not carried out.
    EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", 5},
                                        {"default_member_id", ""},
                                        {"lock_on_desktop_lock", true},
                                        {"show_medicine_names", true}}));
}

// Sends bad arguments with no password set and no unlock before them. The texts are compared
// whole, so they fix the command, the key and the reason in the order the page shows them.
TEST_F(CommandTest, ArgumentErrorsWinOverTheLockAndNameKeyAndCommand) {
    struct Case {
        std::string name;
        json args;
        std::string text;
    };
    // The id cases fail at different points: "3" is text and the error says so, while 1.5 is a
    // number but not whole, and 0 is whole but not positive. The vital is complete apart from its
    // systolic 120.5, so that no other field can be the one complained of.
    const std::vector<Case> cases = {
        {"create_member", json::object(), "命令 create_member 的参数 member 有误: 缺少此参数"},
        {"update_member",
         {{"member", "not an object"}},
         "命令 update_member 的参数 member 有误: 家庭成员须为 JSON 对象"},
        {"get_vitals", {{"memberId", 7}}, "命令 get_vitals 的参数 memberId 有误: 应为文本，收到的是数字"},
        {"get_vitals",
         {{"memberId", nullptr}},
         "命令 get_vitals 的参数 memberId 有误: 应为文本，收到的是空值 null"},
        {"get_records", {{"memberId", "m1"}}, "命令 get_records 的参数 recordType 有误: 缺少此参数"},
        // Decoded in table order: the first key's error wins.
        {"get_records", {{"recordType", 3}}, "命令 get_records 的参数 memberId 有误: 缺少此参数"},
        {"create_vital",
         {{"vital",
           {{"id", "v"},
            {"member_id", "m"},
            {"date", "d"},
            {"notes", ""},
            {"created_at", "c"},
            {"systolic", 120.5}}}},
         "命令 create_vital 的参数 vital 有误: 字段“systolic”须为 32 位整数"},
        {"save_settings",
         {{"settings", {{"auto_lock_minutes", "5"}, {"default_member_id", ""}}}},
         "命令 save_settings 的参数 settings 有误: 字段“auto_lock_minutes”须为 64 位整数"},
        {"unlock", {{"password", 1234}}, "命令 unlock 的参数 password 有误: 应为文本，收到的是数字"},
        {"restore_backup",
         {{"backup", "{}"}, {"mode", "overwrite"}},
         R"(命令 restore_backup 的参数 mode 有误: 应为 "replace" 或 "merge")"},
        {"restore_deleted_item",
         {{"id", "3"}},
         "命令 restore_deleted_item 的参数 id 有误: 应为正整数，收到的是文本"},
        {"restore_deleted_item", {{"id", 1.5}}, "命令 restore_deleted_item 的参数 id 有误: 应为正整数"},
        {"discard_deleted_item", {{"id", 0}}, "命令 discard_deleted_item 的参数 id 有误: 应为正整数"},
        // Arguments that are not an object have no keys.
        {"delete_record", json::array({"r1"}), "命令 delete_record 的参数 id 有误: 缺少此参数"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error(c.name, c.args), c.text) << c.name;
    }
}

TEST_F(CommandTest, NamesMatchExactlyAndUnknownOnesAreNotTaken) {
    // Differences in case, a trailing space and the empty name each miss the table. dispatch
    // answers them with an empty optional, which is not the same as a failed reply.
    for (const char* name : {"Lock", "lock ", "get_all_members ", "", "GET_SETTINGS", "open_url"}) {
        EXPECT_FALSE(commands::dispatch(*state_, name, json::object()).has_value()) << '"' << name << '"';
    }
    // One level up, the empty optional becomes a failed reply that repeats the name asked for.
    const commands::Reply reply = commands::handle_request(*state_, R"({"cmd": "frobnicate", "args": {}})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "没有名为 frobnicate 的命令");
}

TEST_F(CommandTest, UnguardedCommandsAreServedWhileLocked) {
    EXPECT_EQ(ok("check_has_master_password"), false);
    EXPECT_EQ(ok("lock"), nullptr);
    // With no password stored, unlock says so and does not call "x" wrong.
    EXPECT_EQ(error("unlock", {{"password", "x"}}), "未设置主密码");
    // Extra keys, a "state" key among them, change nothing.
    EXPECT_EQ(ok("setup_master_password", {{"password", "pw"}, {"state", 1}, {"extra", true}}), nullptr);
    EXPECT_EQ(ok("check_has_master_password"), true);
    // get_all_members is guarded, yet it is served here without an unlock: setting the password
    // leaves the session open.
    EXPECT_EQ(ok("get_all_members"), json::array());
}

// Writes two members, measurements, records and settings and reads each back, including the cases
// that answer an empty list, a null or a database error.
TEST_F(CommandTest, DataCommandsRoundTripThroughTheDispatcher) {
    set_up_password();
    ok("create_member", {{"member", member_json("a", "Ann", false, "2024-01-01T00:00:00.000Z")}});
    ok("create_member", {{"member", member_json("b", "Bob", true, "2024-02-01T00:00:00.000Z")}});
    EXPECT_EQ(ok("get_all_members")[0]["id"], "b");  // the default member first

    json vital = vital_json("v1", "a", "2024-03-01");
    vital["systolic"] = 120;
    vital["height"] = 170;
    ok("create_vital", {{"vital", vital}});
    ok("create_vital", {{"vital", vital_json("v2", "a", "2024-05-01")}});
    const json vitals = ok("get_vitals", {{"memberId", "a"}});
    ASSERT_EQ(vitals.size(), 2u);
    // The later measurement comes first: v2 of 2024-05-01 before v1 of 2024-03-01.
    EXPECT_EQ(vitals[0]["id"], "v2");
    // A value that was not sent is answered as null, which the page can tell from a measured 0.
    EXPECT_EQ(vitals[0]["weight"], nullptr);
    EXPECT_EQ(vitals[1]["systolic"], 120);
    // Sent as the whole number 170. nlohmann compares numbers by value, so 170 and 170.0 are equal
    // here.
    EXPECT_EQ(vitals[1]["height"], 170.0);
    // An empty memberId matches no member and gives an empty list, unlike the empty recordType
    // below, which stands for all types.
    EXPECT_EQ(ok("get_vitals", {{"memberId", ""}}), json::array());

    ok("create_record", {{"record", record_json("r1", "a", "allergy", "2024-01-10")}});
    ok("create_record", {{"record", record_json("r2", "a", "medication", "2024-01-20")}});
    EXPECT_EQ(ok("get_records", {{"memberId", "a"}, {"recordType", ""}}).size(), 2u);
    EXPECT_EQ(ok("get_records", {{"memberId", "a"}, {"recordType", "allergy"}}).size(), 1u);
    // A type with no records is an empty list, not an error.
    EXPECT_EQ(ok("get_records", {{"memberId", "a"}, {"recordType", "vaccine"}}), json::array());

    const json summary = ok("get_summary", {{"memberId", "a"}});
    // Counts the whole family, though the summary is for "a"; the other counts are of that
    // member's rows, with r1 as the allergy and r2 as the medication.
    EXPECT_EQ(summary["member_count"], 2);
    EXPECT_EQ(summary["total_vitals"], 2);
    EXPECT_EQ(summary["allergies_count"], 1);
    EXPECT_EQ(summary["medications_count"], 1);
    EXPECT_EQ(summary["latest_vitals"]["id"], "v2");

    // A negative number of minutes is stored and read back as it is. The two switches are left out
    // of the call and come back true.
    ok("save_settings", {{"settings", {{"auto_lock_minutes", -3}, {"default_member_id", "a"}}}});
    EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", -3},
                                        {"default_member_id", "a"},
                                        {"lock_on_desktop_lock", true},
                                        {"show_medicine_names", true}}));
    ok("save_settings",
       {{"settings",
         {{"auto_lock_minutes", -3}, {"default_member_id", "a"}, {"show_medicine_names", false}}}});
    // A false that is sent must be kept and not be taken for a switch left out.
    EXPECT_EQ(ok("get_settings")["show_medicine_names"], false);

    // A duplicate id is refused with the SQLite layer's message; the stored member is unchanged.
    EXPECT_EQ(error("create_member", {{"member", member_json("a", "Other", false, "x")}}),
              "数据库错误: UNIQUE constraint failed: family_members.id");
    // The measurement names a member that does not exist, so the foreign key refuses it.
    EXPECT_EQ(error("create_vital", {{"vital", vital_json("v9", "nobody", "2024-01-01")}}),
              "数据库错误: FOREIGN KEY constraint failed");
    // Deleting an id not stored keeps nothing: no deleted item, numbered 0.
    EXPECT_EQ(ok("delete_vital", {{"id", "no-such-id"}}), 0);

    ok("delete_member", {{"id", "a"}});
    // The member's measurements go with the member, and asking for them afterwards gives an empty
    // list, not an error.
    EXPECT_EQ(ok("get_vitals", {{"memberId", "a"}}), json::array());
    EXPECT_EQ(ok("get_all_members").size(), 1u);
}

TEST_F(CommandTest, WipeEmptiesEverythingAndLocks) {
    set_up_password();
    ok("create_member", {{"member", member_json("a", "Ann", true, "2024-01-01T00:00:00.000Z")}});
    ok("save_settings", {{"settings", {{"auto_lock_minutes", 30}, {"default_member_id", "a"}}}});
    EXPECT_EQ(ok("wipe_all_data"), nullptr);

    // The wipe ends the session as well, so even a second wipe is refused.
    EXPECT_EQ(error("get_all_members"), "应用已锁定");
    EXPECT_EQ(error("wipe_all_data"), "应用已锁定");
    // The password is wiped with the data, so the old one cannot unlock; setting a new password is
    // the way back in.
    EXPECT_EQ(ok("check_has_master_password"), false);
    EXPECT_EQ(error("unlock", {{"password", "secret"}}), "未设置主密码");

    set_up_password("again");
    EXPECT_EQ(ok("get_all_members"), json::array());
    // The 30 minutes saved before the wipe are gone and the defaults are back.
    EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", 5},
                                        {"default_member_id", ""},
                                        {"lock_on_desktop_lock", true},
                                        {"show_medicine_names", true}}));
}

// Passes raw request text, broken in several ways, to handle_request, which must return a reply
// for each one.
TEST_F(CommandTest, MalformedRequestsAreAnsweredNotThrown) {
    const std::string not_an_object = R"(请求格式有误: 应为 JSON 对象 {"cmd": 命令名, "args": {...}})";
    const std::string no_name = "请求格式有误: cmd 应为文本";
    // Text that does not parse and JSON that is not an object share one message. A cmd of the
    // wrong type and an absent cmd share the other.
    const std::pair<const char*, std::string> cases[] = {
        {"", not_an_object},        {"not json", not_an_object},
        {"[1,2]", not_an_object},   {R"({"cmd": "lock")", not_an_object},  // cut off
        {R"({"cmd": 5})", no_name}, {R"({"args": {}})", no_name},
    };
    for (const auto& [request, text] : cases) {
        const commands::Reply reply = commands::handle_request(*state_, request);
        EXPECT_FALSE(reply.ok) << request;
        EXPECT_EQ(reply.body, text) << request;
    }
    EXPECT_TRUE(commands::handle_request(*state_, R"({"cmd": "lock"})").ok);  // no args: none needed
}

// Tries the outermost wrapper with calls that throw different things, since the caller must get a
// reply whatever was thrown, even something not derived from std::exception such as 42.
TEST(CommandBoundaryTest, AnyExceptionBecomesAnErrorReply) {
    struct Case {
        std::function<commands::Reply()> call;
        std::string text;
    };
    // In "bad \xC3(" the byte C3 opens a two-byte UTF-8 character, but "(" cannot be its second
    // byte. C3 alone is replaced by U+FFFD, the bytes EF BF BD, and the "(" stays. The last call
    // throws nothing, and its body must pass through unchanged.
    const std::vector<Case> cases = {
        {[]() -> commands::Reply { throw std::bad_alloc(); }, "内部错误: 内存不足"},
        {[]() -> commands::Reply { throw std::runtime_error("reserve failed"); }, "内部错误: reserve failed"},
        // A message that is not UTF-8 still gives a text the page can show.
        {[]() -> commands::Reply { throw std::runtime_error("bad \xC3("); }, "内部错误: bad \xEF\xBF\xBD("},
        {[]() -> commands::Reply { throw 42; }, "内部错误: 未知异常"},
        {[] { return commands::Reply::success("null"); }, "null"},
    };
    for (const Case& c : cases) {
        const commands::Reply reply = commands::answer_without_throwing(c.call);
        EXPECT_EQ(reply.body, c.text);
    }
}

TEST_F(CommandTest, AHandedOverRequestBufferIsWipedOnceAnswered) {
    // Not const, because the call overwrites this very buffer; a caller must not need the text
    // afterwards.
    std::string request = R"({"cmd": "setup_master_password", "args": {"password": "hunter2-hunter2"}})";
    const commands::Reply reply = commands::handle_request_and_wipe(*state_, request);
    EXPECT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(request, std::string(request.size(), '\0'));
    // The command had taken its password before the buffer was cleared, so the wipe does not cost
    // the request its effect.
    EXPECT_EQ(ok("check_has_master_password"), true);
}

// A text argument the command takes over (a backup, opened inside its own
// buffer) is copied from arguments the caller keeps, and taken only from a
// request the dispatcher read itself.
TEST_F(CommandTest, ATakenArgumentIsCopiedFromArgumentsTheCallerKeeps) {
    set_up_password();
    ok("create_member", {{"member", member_json("m1", "张伟", true, "2024-01-01T00:00:00.000Z")}});
    const std::string backup = ok("export_encrypted_backup", {{"password", "家里的备份"}}).get<std::string>();
    const nlohmann::json args = {{"backup", backup}, {"password", "家里的备份"}};
    // Runs twice with the same arguments: had the first run moved the backup text out of them, the
    // second would find nothing to preview.
    for (int run = 0; run < 2; ++run) {
        const auto reply = commands::dispatch(*state_, "preview_backup", args);
        // ASSERT, because a failed reply's body is plain text and parsing it as JSON on the next
        // line would throw.
        ASSERT_TRUE(reply && reply->ok) << (reply ? reply->body : "not taken");
        EXPECT_EQ(nlohmann::json::parse(reply->body)["member_count"], 1);
    }
    EXPECT_EQ(args["backup"], backup);
    // The same call as text: here the dispatcher parses its own JSON, so the command may take the
    // backup out of it and must still give the same kind of answer.
    const commands::Reply from_text =
        commands::handle_request(*state_, nlohmann::json({{"cmd", "preview_backup"}, {"args", args}}).dump());
    ASSERT_TRUE(from_text.ok) << from_text.body;
    EXPECT_EQ(nlohmann::json::parse(from_text.body)["encrypted"], true);
}

}  // namespace
}  // namespace kinfolio::testing
