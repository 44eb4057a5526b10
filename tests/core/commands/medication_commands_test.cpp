/*
 * Drives the medication and dose commands by name with JSON arguments, against a family of one
 * member or two. A plan has to be stored for an existing member before a dose can be recorded, and
 * that dose has to fall on a time the plan schedules. Refusals are checked by looking for a piece
 * of the Chinese message, and then by reading the data back to see that it did not change. The
 * later tests follow plans and doses through stopping, deletion and restoring, partly by comparing
 * whole exports.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "models/dose_schedule.h"
#include "time_zone.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

class MedicationCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_up_password();
        // Plans need an existing member as owner, so m1 is stored before any test body runs.
        ok("create_member", {{"member", member_json("m1", "李国强", true, "2024-01-01T00:00:00.000Z")}});
    }

    void clock_at(int64_t seconds) {
        // Replaces the clock in the shared state with one standing still at the given Unix time.
        // The seconds are captured by value, so the clock stays usable after this call returns.
        state_->now = [seconds] { return std::chrono::system_clock::from_time_t(seconds); };
    }
};

// A plan that is refused is refused in Chinese, and nothing is stored:
// not on create, and not on update over a stored plan.
TEST_F(MedicationCommandTest, BadPlansAreRefusedInChineseAndNothingIsStored) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the edits capture nothing; each one spoils a
        // single field of a plan that is otherwise accepted.
        void (*edit)(json&);
        const char* says;
    };
    const Case cases[] = {
        {"time without a leading zero", [](json& p) { p["times"] = {"8:00"}; },
         "服药时间须为 00:00 到 23:59"},
        {"hour 25",
         [](json& p) {
             // The valid 08:00 comes first, so a check that stopped after the first entry would
             // miss 25:00.
             p["times"] = {"08:00", "25:00"};
         },
         "服药时间须为 00:00 到 23:59"},
        {"time twice",
         [](json& p) {
             // Both entries are valid times by themselves, which leaves the repetition as the
             // reason for refusal.
             p["times"] = {"08:00", "08:00"};
         },
         "同一服药时间填写了两次"},
        {"times not a list", [](json& p) { p["times"] = "08:00"; }, "须为文本列表"},
        {"no time, not as needed", [](json& p) { p["times"] = json::array(); }, "请至少填写一个服药时间"},
        {"stop before start", [](json& p) { p["stop_date"] = "2025-12-31"; }, "停用日期不能早于开始日期"},
        {"no such day", [](json& p) { p["start_date"] = "2026-02-29"; }, "日期须为“年-月-日”"},
        {"start left empty", [](json& p) { p["start_date"] = ""; }, "日期须为“年-月-日”"},
        {"every 0 days", [](json& p) { p["every_days"] = 0; }, "间隔天数须为不小于 1 的整数"},
        {"weekday 8",
         [](json& p) {
             p["weekdays"] = {1, 8};
         },
         "星期须为 1（星期一）到 7（星期日）"},
        {"empty name", [](json& p) { p["name"] = "  "; }, "不能为空"},
        {"unknown member", [](json& p) { p["member_id"] = "nobody"; }, "家庭成员“nobody”不存在"},
    };
    // Gives the update half of each case a stored plan to aim at; its list is the state that must
    // survive every refusal.
    ok("create_medication", {{"medication", medication_json("kept", "m1", "2026-01-01")}});
    const json stored = ok("get_medications", {{"memberId", "m1"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one case's bad field can't cause the refusal in the next.
        json plan = medication_json("p", "m1", "2026-01-01");
        c.edit(plan);
        EXPECT_NE(error("create_medication", {{"medication", plan}}).find(c.says), std::string::npos);
        // The same bad plan is now sent under the stored id, so the refusal comes from its content
        // and not from a missing plan.
        plan["id"] = "kept";
        if (std::string(c.name) != "unknown member") {  // the member is fixed at creation
            EXPECT_NE(error("update_medication", {{"medication", plan}}).find(c.says), std::string::npos);
        }
        EXPECT_EQ(ok("get_medications", {{"memberId", "m1"}}), stored);
        // A plan wrongly stored for the unknown member would not show up in m1's list, so that
        // member's list is read too.
        EXPECT_EQ(ok("get_medications", {{"memberId", "nobody"}}), json::array());
    }
    // An update does not create: a valid plan with an unknown id is refused.
    EXPECT_NE(error("update_medication", {{"medication", medication_json("ghost", "m1", "2026-01-01")}})
                  .find("用药计划“ghost”不存在"),
              std::string::npos);
}

TEST_F(MedicationCommandTest, StoppingAPlanKeepsItsPastDosesAndEndsItsSchedule) {
    const TimeZone zone("Asia/Shanghai");
    clock_at(1767052800);  // 2025-12-30T00:00Z, 08:00 in Shanghai
    json plan = medication_json("p", "m1", "2025-12-01", {"08:00", "20:00"});
    ok("create_medication", {{"medication", plan}});
    ok("record_dose", {{"medicationId", "p"}, {"scheduledAt", "2025-12-30T08:00"}, {"status", "taken"}});
    // Recording again replaces the state of the same dose.
    ok("record_dose", {{"medicationId", "p"}, {"scheduledAt", "2025-12-30T20:00"}, {"status", "taken"}});
    // The clock still stands at 08:00, so the 20:00 dose is recorded twelve hours ahead, first as
    // taken and then as skipped.
    ok("record_dose", {{"medicationId", "p"}, {"scheduledAt", "2025-12-30T20:00"}, {"status", "skipped"}});

    // The stop date itself has no doses: with 2025-12-31 here, 08:00 on that day is refused below,
    // and 2025-12-30 is the last day with any.
    plan["stop_date"] = "2025-12-31";
    plan["stop_reason"] = "医生停药";
    plan["updated_at"] = "2026-01-01T00:00:00.000Z";
    // Moves past the stop date, so the dose refused at the end lies in the past and can't be
    // refused for being early.
    clock_at(1767225600);  // 2026-01-01T00:00Z
    ok("update_medication", {{"medication", plan}});
    EXPECT_EQ(ok("get_medications", {{"memberId", "m1"}})[0]["stop_reason"], "医生停药");
    // The range runs beyond the stop date, yet two rows are expected: three recordings were made
    // for two doses, and days without a recording add none.
    const json log = ok("get_dose_log", {{"memberId", "m1"}, {"from", "2025-12-30"}, {"to", "2026-01-02"}});
    ASSERT_EQ(log.size(), 2u) << log;
    // The scheduled time is local and has no zone, while the recorded time is UTC: 08:00 in
    // Shanghai is 00:00Z.
    EXPECT_EQ(log[0], json({{"medication_id", "p"},
                            {"scheduled_at", "2025-12-30T08:00"},
                            {"status", "taken"},
                            {"recorded_at", "2025-12-30T00:00:00.000Z"}}));
    EXPECT_EQ(log[1]["status"], "skipped");
    // After its stop date a plan has no doses to record.
    EXPECT_NE(error("record_dose",
                    {{"medicationId", "p"}, {"scheduledAt", "2025-12-31T08:00"}, {"status", "taken"}})
                  .find("没有安排服药"),
              std::string::npos);
}

// Each bad call differs from a recordable dose in one respect, so the message found belongs to
// that respect. The log's date range is checked afterwards.
TEST_F(MedicationCommandTest, RecordDoseAndTheLogRefuseWhatIsNotADose) {
    ok("create_medication", {{"medication", medication_json("p", "m1", "2026-01-01")}});
    struct Case {
        const char* name;
        json args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"unknown plan",
         {{"medicationId", "x"}, {"scheduledAt", "2026-01-02T08:00"}, {"status", "taken"}},
         "用药计划“x”不存在"},
        {"not a time of the plan",
         {{"medicationId", "p"}, {"scheduledAt", "2026-01-02T09:00"}, {"status", "taken"}},
         "没有安排服药"},
        {"before the start",
         {{"medicationId", "p"}, {"scheduledAt", "2025-12-31T08:00"}, {"status", "taken"}},
         "没有安排服药"},
        {"a state the core works out",
         {{"medicationId", "p"}, {"scheduledAt", "2026-01-02T08:00"}, {"status", "late"}},
         "服药状态须为"},
        {"a date only",
         {{"medicationId", "p"}, {"scheduledAt", "2026-01-02"}, {"status", "taken"}},
         "年-月-日T时:分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(error("record_dose", c.args).find(c.says), std::string::npos);
    }
    // Reads the database directly, without the date range get_dose_log needs, so a dose stored
    // under any date would be seen.
    EXPECT_EQ(state_->database->get_doses_of_member("m1").value(), std::vector<DoseRecord>{});
    EXPECT_NE(error("get_dose_log", {{"memberId", "m1"}, {"from", "2026-01-05"}, {"to", "2026-01-04"}})
                  .find("结束日期不能早于开始日期"),
              std::string::npos);
    EXPECT_NE(error("get_dose_log", {{"memberId", "m1"}, {"from", "2026-1-5"}, {"to", "2026-01-06"}})
                  .find("年-月-日"),
              std::string::npos);
    EXPECT_NE(error("get_dose_log", {{"memberId", "m1"}, {"from", "2000-01-01"}, {"to", "2026-01-06"}})
                  .find("查询范围最长"),
              std::string::npos);
}

// A deleted plan, or a deleted member's plans, are kept with their doses in
// 最近删除 and put back exactly as they were.
TEST_F(MedicationCommandTest, DeletedPlansAndTheirDosesAreKeptAndPutBackWhole) {
    ok("create_member", {{"member", member_json("m2", "王芳", false, "2024-01-01T00:00:00.000Z")}});
    for (const char* member : {"m1", "m2"}) {
        const std::string id = std::string("p-") + member;
        ok("create_medication", {{"medication", medication_json(id, member, "2026-01-01")}});
        // The two doses get different states, so a restore that mixed up or lost a state would
        // change the export.
        ok("record_dose", {{"medicationId", id}, {"scheduledAt", "2026-01-01T08:00"}, {"status", "taken"}});
        ok("record_dose", {{"medicationId", id}, {"scheduledAt", "2026-01-02T08:00"}, {"status", "skipped"}});
    }
    // Exports are compared as text, so a restore must also bring back the order of the rows and
    // their times.
    const std::string before = ok("export_data").get<std::string>();

    // Deleting answers the number of the kept item, which differs from the plan's id and is what
    // restoring takes.
    const json number = ok("delete_medication", {{"id", "p-m1"}});
    EXPECT_EQ(ok("get_medications", {{"memberId", "m1"}}), json::array());
    EXPECT_TRUE(state_->database->get_doses_of_member("m1").value().empty());
    json listed = ok("list_deleted_items");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], number);
    EXPECT_EQ(listed[0]["kind"], "medication");
    EXPECT_EQ(listed[0]["member_name"], "李国强");
    EXPECT_EQ(listed[0]["medication"]["name"], "药-p-m1");
    ok("restore_deleted_item", {{"id", number}});
    EXPECT_EQ(ok("export_data").get<std::string>(), before);

    // A member goes with her plans and their doses, and comes back with them.
    const json member_number = ok("delete_member", {{"id", "m2"}});
    // Four doses were recorded, two per plan; with m2 gone, the two of p-m1 must remain.
    json backup = json::parse(ok("export_data").get<std::string>());
    ASSERT_EQ(backup["medications"].size(), 1u);
    EXPECT_EQ(backup["medications"][0]["id"], "p-m1");
    EXPECT_EQ(backup["dose_log"].size(), 2u);
    ok("restore_deleted_item", {{"id", member_number}});
    EXPECT_EQ(ok("export_data").get<std::string>(), before);

    // A plan whose member was deleted after it waits for the member.
    const json plan_number = ok("delete_medication", {{"id", "p-m2"}});
    // The plan was deleted first and is an item of its own, so restoring it now would leave it
    // without an owner; the refusal names the member to put back first.
    ok("delete_member", {{"id", "m2"}});
    EXPECT_NE(error("restore_deleted_item", {{"id", plan_number}}).find("所属成员“王芳”已被删除"),
              std::string::npos);
}

}  // namespace
}  // namespace kinfolio::testing
