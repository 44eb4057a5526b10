#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

struct GuardedCall {
    std::string name;
    json args;
};

// Every command the lock guards, with arguments that decode.
std::vector<GuardedCall> guarded_calls() {
    const json member = member_json("m1", "Ann", true, "2024-01-01T00:00:00.000Z");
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
        {"get_summary", {{"memberId", "m1"}}},
        {"get_settings", json::object()},
        {"save_settings", {{"settings", {{"auto_lock_minutes", 9}, {"default_member_id", "m1"}}}}},
        {"export_data", json::object()},
        {"wipe_all_data", json::object()},
    };
}

TEST_F(CommandTest, EveryGuardedCommandIsRefusedWhileLockedAndChangesNothing) {
    set_up_password();
    ok("create_member", {{"member", member_json("m0", "Kept", false, "2023-01-01T00:00:00.000Z")}});
    ok("create_vital", {{"vital", vital_json("v0", "m0", "2023-02-02")}});
    const std::string before = ok("export_data").get<std::string>();
    ok("lock");

    const std::vector<GuardedCall> calls = guarded_calls();
    ASSERT_EQ(calls.size(), 17u);
    for (const GuardedCall& call : calls) {
        EXPECT_EQ(error(call.name, call.args), "应用已锁定") << call.name;
    }

    ok("unlock", {{"password", "secret"}});
    EXPECT_EQ(ok("export_data").get<std::string>(), before);
    EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", 5}, {"default_member_id", ""}}));
}

TEST_F(CommandTest, ArgumentErrorsWinOverTheLockAndNameKeyAndCommand) {
    struct Case {
        std::string name;
        json args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"create_member", json::object(), "invalid args `member` for command `create_member`: missing key"},
        {"update_member", {{"member", "not an object"}},
         "invalid args `member` for command `update_member`: invalid type for FamilyMember: expected an object"},
        {"get_vitals", {{"memberId", 7}},
         "invalid args `memberId` for command `get_vitals`: expected a string, found number"},
        {"get_vitals", {{"memberId", nullptr}},
         "invalid args `memberId` for command `get_vitals`: expected a string, found null"},
        {"get_records", {{"memberId", "m1"}}, "invalid args `recordType` for command `get_records`: missing key"},
        // Decoded in table order: the first key's error wins.
        {"get_records", {{"recordType", 3}}, "invalid args `memberId` for command `get_records`: missing key"},
        {"create_vital", {{"vital", {{"id", "v"}, {"member_id", "m"}, {"date", "d"}, {"notes", ""},
                                     {"created_at", "c"}, {"systolic", 120.5}}}},
         "invalid args `vital` for command `create_vital`: invalid type for `systolic`: expected a 32-bit integer"},
        {"save_settings", {{"settings", {{"auto_lock_minutes", "5"}, {"default_member_id", ""}}}},
         "invalid args `settings` for command `save_settings`: invalid type for `auto_lock_minutes`: "
         "expected a 64-bit integer"},
        {"unlock", {{"password", 1234}}, "invalid args `password` for command `unlock`: expected a string, found number"},
        // Arguments that are not an object have no keys.
        {"delete_record", json::array({"r1"}), "invalid args `id` for command `delete_record`: missing key"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error(c.name, c.args), c.text) << c.name;
    }
}

TEST_F(CommandTest, NamesMatchExactlyAndUnknownOnesAreNotTaken) {
    for (const char* name : {"Lock", "lock ", "get_all_members ", "", "GET_SETTINGS", "open_url"}) {
        EXPECT_FALSE(commands::dispatch(*state_, name, json::object()).has_value()) << '"' << name << '"';
    }
    const commands::Reply reply = commands::handle_request(*state_, R"({"cmd": "frobnicate", "args": {}})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "command frobnicate not found");
}

TEST_F(CommandTest, UnguardedCommandsAreServedWhileLocked) {
    EXPECT_EQ(ok("check_has_master_password"), false);
    EXPECT_EQ(ok("lock"), nullptr);
    EXPECT_EQ(error("unlock", {{"password", "x"}}), "未设置主密码");
    // Extra keys, a "state" key among them, change nothing.
    EXPECT_EQ(ok("setup_master_password", {{"password", "pw"}, {"state", 1}, {"extra", true}}), nullptr);
    EXPECT_EQ(ok("check_has_master_password"), true);
    EXPECT_EQ(ok("get_all_members"), json::array());
}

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
    EXPECT_EQ(vitals[0]["id"], "v2");
    EXPECT_EQ(vitals[0]["weight"], nullptr);
    EXPECT_EQ(vitals[1]["systolic"], 120);
    EXPECT_EQ(vitals[1]["height"], 170.0);
    EXPECT_EQ(ok("get_vitals", {{"memberId", ""}}), json::array());

    ok("create_record", {{"record", record_json("r1", "a", "allergy", "2024-01-10")}});
    ok("create_record", {{"record", record_json("r2", "a", "medication", "2024-01-20")}});
    EXPECT_EQ(ok("get_records", {{"memberId", "a"}, {"recordType", ""}}).size(), 2u);
    EXPECT_EQ(ok("get_records", {{"memberId", "a"}, {"recordType", "allergy"}}).size(), 1u);
    EXPECT_EQ(ok("get_records", {{"memberId", "a"}, {"recordType", "vaccine"}}), json::array());

    const json summary = ok("get_summary", {{"memberId", "a"}});
    EXPECT_EQ(summary["member_count"], 2);
    EXPECT_EQ(summary["total_vitals"], 2);
    EXPECT_EQ(summary["allergies_count"], 1);
    EXPECT_EQ(summary["medications_count"], 1);
    EXPECT_EQ(summary["latest_vitals"]["id"], "v2");

    ok("save_settings", {{"settings", {{"auto_lock_minutes", -3}, {"default_member_id", "a"}}}});
    EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", -3}, {"default_member_id", "a"}}));

    // A duplicate id is refused with the SQLite layer's message; the stored member is unchanged.
    EXPECT_EQ(error("create_member", {{"member", member_json("a", "Other", false, "x")}}),
              "数据库错误: UNIQUE constraint failed: family_members.id");
    EXPECT_EQ(error("create_vital", {{"vital", vital_json("v9", "nobody", "2024-01-01")}}),
              "数据库错误: FOREIGN KEY constraint failed");
    EXPECT_EQ(ok("delete_vital", {{"id", "no-such-id"}}), nullptr);

    ok("delete_member", {{"id", "a"}});
    EXPECT_EQ(ok("get_vitals", {{"memberId", "a"}}), json::array());
    EXPECT_EQ(ok("get_all_members").size(), 1u);
}

TEST_F(CommandTest, WipeEmptiesEverythingAndLocks) {
    set_up_password();
    ok("create_member", {{"member", member_json("a", "Ann", true, "2024-01-01T00:00:00.000Z")}});
    ok("save_settings", {{"settings", {{"auto_lock_minutes", 30}, {"default_member_id", "a"}}}});
    EXPECT_EQ(ok("wipe_all_data"), nullptr);

    EXPECT_EQ(error("get_all_members"), "应用已锁定");
    EXPECT_EQ(error("wipe_all_data"), "应用已锁定");
    EXPECT_EQ(ok("check_has_master_password"), false);
    EXPECT_EQ(error("unlock", {{"password", "secret"}}), "未设置主密码");

    set_up_password("again");
    EXPECT_EQ(ok("get_all_members"), json::array());
    EXPECT_EQ(ok("get_settings"), json({{"auto_lock_minutes", 5}, {"default_member_id", ""}}));
}

TEST_F(CommandTest, MalformedRequestsAreAnsweredNotThrown) {
    const std::string not_an_object = R"(invalid request: expected a JSON object {"cmd": NAME, "args": {...}})";
    const std::string no_name = "invalid request: `cmd` must be a string";
    const std::pair<const char*, std::string> cases[] = {
        {"", not_an_object},
        {"not json", not_an_object},
        {"[1,2]", not_an_object},
        {R"({"cmd": "lock")", not_an_object},  // cut off
        {R"({"cmd": 5})", no_name},
        {R"({"args": {}})", no_name},
    };
    for (const auto& [request, text] : cases) {
        const commands::Reply reply = commands::handle_request(*state_, request);
        EXPECT_FALSE(reply.ok) << request;
        EXPECT_EQ(reply.body, text) << request;
    }
    EXPECT_TRUE(commands::handle_request(*state_, R"({"cmd": "lock"})").ok);  // no args: none needed
}

}  // namespace
}  // namespace kinfolio::testing
