/*
 * Tests the commands behind a family's due list: vaccine doses worked out from a member's birth
 * date, and recurring items with a start date and an interval in months. The fixture creates a
 * parent and a child and puts a settable date in place of the clock, so states such as overdue,
 * due_soon and later follow from fixed days. Tests change data through commands, then read it back
 * through get_due_items or get_recurring_items; those of refused changes also check that nothing
 * was stored. The later ones follow a member's items through deletion, restoring, discarding and a
 * backup merge.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// Given sound arguments, the item passes the command's checks as it stands. Its in_month of 0 is
// accepted, although 13 is refused with a message asking for 1 to 12.
json recurring_json(const std::string& id, const std::string& member_id, const std::string& title,
                    int every_months, const std::string& start_date) {
    return {{"id", id},
            {"member_id", member_id},
            {"title", title},
            {"every_months", every_months},
            {"in_month", 0},
            {"start_date", start_date},
            {"created_at", "2025-01-01T00:00:00.000Z"},
            {"updated_at", "2025-01-01T00:00:00.000Z"}};
}

// A family of a parent and a child born 2025-01-31, seen on a fixed day.
class DueCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The callback reads today_ at the time of the call, so a later set_today takes effect
        // without installing it again.
        state_->today = [this] { return today_; };
        // Member commands are refused while the app is locked, so the password has to come before
        // the first create_member.
        set_up_password();
        json parent = member_json("p", "李国强", true, "2024-01-01T00:00:00.000Z");
        parent["birth_date"] = "1980-05-01";
        json child = member_json("c", "李小雨", false, "2025-02-01T00:00:00.000Z");
        child["birth_date"] = "2025-01-31";
        child["relationship"] = "child";
        ok("create_member", {{"member", parent}});
        ok("create_member", {{"member", child}});
    }

    void set_today(const char* text) { today_ = calendar::parse_date(text).value(); }

    // key -> item of get_due_items for `member_id`.
    std::map<std::string, json> items_of(const std::string& member_id) {
        // Items with equal keys would collapse into one entry here, so a size check on the map
        // also shows that the keys are distinct.
        std::map<std::string, json> items;
        for (const json& item : ok("get_due_items", {{"memberId", member_id}})) {
            items[item["key"].get<std::string>()] = item;
        }
        return items;
    }

    // The two settings together choose the change: true with no date marks the dose as not
    // applicable, false with a date moves it, and false with no date removes an earlier change.
    // The member is fixed to the child; a test that needs another one replaces memberId
    // afterwards.
    json override_args(const std::string& key, bool not_applicable, const std::string& due_date) {
        return {{"memberId", "c"},
                {"itemKey", key},
                {"notApplicable", not_applicable},
                {"dueDate", due_date},
                {"updatedAt", "2025-03-01T00:00:00.000Z"}};
    }

    // The day lies 11 days before the child's 百白破 dose 1, due 2025-03-31, which makes that dose
    // due_soon. Moving this default shifts the states expected throughout the tests.
    calendar::Date today_{2025, 3, 20};
};

TEST_F(DueCommandsTest, ListsEveryMembersItemsOnTheClocksDay) {
    ok("create_recurring_item", {{"item", recurring_json("d1", "p", "牙科检查", 6, "2025-03-01")}});
    json vaccination = record_json("r1", "c", "vaccine", "2025-01-31");
    vaccination["title"] = "乙肝疫苗 第1针";
    ok("create_record", {{"record", vaccination}});

    // An empty memberId asks for the whole family: 1 recurring item of the parent plus 22 doses of
    // the child give 23. The parent, born in 1980, adds no doses.
    const json all = ok("get_due_items", {{"memberId", ""}});
    ASSERT_EQ(all.size(), 23u);
    EXPECT_EQ(all[0]["member_id"], "p");  // members in list order: the default first
    EXPECT_EQ(all[0]["key"], "recurring:d1");
    EXPECT_EQ(all[0]["state"], "overdue");

    auto child = items_of("c");
    EXPECT_EQ(child.size(), 22u);
    EXPECT_EQ(child["schedule:乙肝:1"]["state"], "done");
    EXPECT_EQ(child["schedule:乙肝:1"]["done_date"], "2025-01-31");
    EXPECT_EQ(child["schedule:百白破:1"]["state"], "due_soon");

    // One day past the due date of 2025-03-31 the open dose turns overdue, while the dose with a
    // matching record stays done.
    set_today("2025-04-01");
    child = items_of("c");
    EXPECT_EQ(child["schedule:百白破:1"]["state"], "overdue");
    EXPECT_EQ(child["schedule:乙肝:1"]["state"], "done");

    EXPECT_NE(error("get_due_items", {{"memberId", "nobody"}}).find("找不到该家庭成员"), std::string::npos);
}

TEST_F(DueCommandsTest, ScheduleChangesAreStoredReplacedAndUndone) {
    ok("set_schedule_override", override_args("schedule:卡介苗:1", true, ""));
    ok("set_schedule_override", override_args("schedule:百白破:1", false, "2025-05-06"));
    auto child = items_of("c");
    EXPECT_TRUE(child["schedule:卡介苗:1"]["not_applicable"].get<bool>());
    // A dose marked as not applicable counts as done, so it no longer asks for attention.
    EXPECT_EQ(child["schedule:卡介苗:1"]["state"], "done");
    EXPECT_EQ(child["schedule:百白破:1"]["due_date"], "2025-05-06");
    // The new date is 47 days after the fixed day, too far ahead for due_soon.
    EXPECT_EQ(child["schedule:百白破:1"]["state"], "later");

    // A second change of the same dose replaces the first.
    ok("set_schedule_override", override_args("schedule:百白破:1", false, "2025-03-25"));
    EXPECT_EQ(items_of("c")["schedule:百白破:1"]["due_date"], "2025-03-25");
    // Neither flag nor date: back to the schedule.
    ok("set_schedule_override", override_args("schedule:卡介苗:1", false, ""));
    ok("set_schedule_override", override_args("schedule:百白破:1", false, ""));
    child = items_of("c");
    EXPECT_FALSE(child["schedule:卡介苗:1"]["not_applicable"].get<bool>());
    // With the mark gone the state is worked out from the schedule again, and this dose's day has
    // already passed.
    EXPECT_EQ(child["schedule:卡介苗:1"]["state"], "overdue");
    EXPECT_EQ(child["schedule:百白破:1"]["due_date"], "2025-03-31");
    EXPECT_FALSE(child["schedule:百白破:1"]["rescheduled"].get<bool>());
}

TEST_F(DueCommandsTest, RefusesChangesToUnknownDosesMembersOrDates) {
    // Each case pairs one refused request with a part of the message it must give. The unknown
    // doses are a fourth 乙肝 dose and a key that belongs to a recurring item; the bad dates are a
    // day that February lacks and a date in another notation.
    const struct {
        json args;
        const char* says;
    } cases[] = {
        {override_args("schedule:乙肝:4", true, ""), "接种计划中没有这一剂"},
        {override_args("recurring:x", true, ""), "接种计划中没有这一剂"},
        {override_args("schedule:乙肝:2", false, "2025-02-30"), "年-月-日"},
        {override_args("schedule:乙肝:2", false, "2025年3月8日"), "年-月-日"},
        {[&] {
             json args = override_args("schedule:乙肝:2", true, "");
             args["memberId"] = "nobody";
             return args;
         }(),
         "找不到该家庭成员"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(error("set_schedule_override", c.args).find(c.says), std::string::npos) << c.args.dump();
    }
    // None of the refused requests may leave a trace on dose 2. Its date also shows the month-end
    // rule: one month after 2025-01-31 has no 31st to land on, so it becomes 2025-02-28.
    const auto child = items_of("c");
    EXPECT_FALSE(child.at("schedule:乙肝:2")["not_applicable"].get<bool>());
    EXPECT_EQ(child.at("schedule:乙肝:2")["due_date"], "2025-02-28");
}

TEST_F(DueCommandsTest, RecurringItemsAreCreatedUpdatedListedAndDeleted) {
    ok("create_recurring_item", {{"item", recurring_json("a1", "p", "年度体检", 12, "2025-06-01")}});
    json updated = recurring_json("a1", "p", "年度体检", 24, "2025-04-01");
    updated["updated_at"] = "2025-02-01T00:00:00.000Z";
    ok("update_recurring_item", {{"item", updated}});
    const json listed = ok("get_recurring_items", {{"memberId", "p"}});
    // The update has the same id, so it must change the stored item instead of adding a second.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["every_months"], 24);
    EXPECT_EQ(listed[0]["start_date"], "2025-04-01");
    EXPECT_EQ(listed[0]["created_at"], "2025-01-01T00:00:00.000Z");
    // The start date is itself the first due date, not the start plus 24 months. It is 12 days
    // after the fixed day, hence due_soon.
    EXPECT_EQ(items_of("p")["recurring:a1"]["due_date"], "2025-04-01");
    EXPECT_EQ(items_of("p")["recurring:a1"]["state"], "due_soon");

    ok("delete_recurring_item", {{"id", "a1"}});
    EXPECT_TRUE(ok("get_recurring_items", {{"memberId", "p"}}).empty());
    EXPECT_TRUE(items_of("p").empty());
}

TEST_F(DueCommandsTest, RefusesRecurringItemsThatCannotBeDue) {
    // Each case spoils one field of an otherwise valid item, so the message can come from that
    // field alone. The intervals 0 and 121 sit just outside the accepted range of 1 to 120.
    const struct {
        const char* key;
        json value;
        const char* says;
    } cases[] = {
        {"every_months", 0, "间隔须为 1 到 120 个月"},
        {"every_months", 121, "间隔须为 1 到 120 个月"},
        {"in_month", 13, "月份须为 1 到 12"},
        {"start_date", "2025-13-01", "年-月-日"},
        {"title", "  ", "名称不能为空"},
        {"member_id", "nobody", "找不到该家庭成员"},
    };
    for (const auto& c : cases) {
        json item = recurring_json("bad", "p", "牙科检查", 6, "2025-03-01");
        item[c.key] = c.value;
        EXPECT_NE(error("create_recurring_item", {{"item", item}}).find(c.says), std::string::npos) << c.key;
    }
    EXPECT_TRUE(ok("get_recurring_items", {{"memberId", "p"}}).empty());
}

TEST_F(DueCommandsTest, DeletingAMemberDeletesItsItemsAndChanges) {
    ok("create_recurring_item", {{"item", recurring_json("k1", "c", "牙科检查", 6, "2025-03-01")}});
    ok("set_schedule_override", override_args("schedule:卡介苗:1", true, ""));
    ok("delete_member", {{"id", "c"}});
    EXPECT_TRUE(ok("get_recurring_items", {{"memberId", "c"}}).empty());
    // A member made again with the same id starts with the plain schedule.
    json child = member_json("c", "李小雨", false, "2025-02-01T00:00:00.000Z");
    child["birth_date"] = "2025-01-31";
    ok("create_member", {{"member", child}});
    // The old recurring item would make this 23, so 22 shows that it did not come back with the
    // id.
    const auto items = items_of("c");
    EXPECT_EQ(items.size(), 22u);
    EXPECT_FALSE(items.at("schedule:卡介苗:1")["not_applicable"].get<bool>());
}

TEST_F(DueCommandsTest, ADeletedMemberPutBackHasItsItemsAndChangesAgain) {
    ok("create_recurring_item", {{"item", recurring_json("k1", "c", "牙科检查", 6, "2025-03-01")}});
    ok("set_schedule_override", override_args("schedule:卡介苗:1", true, ""));
    // The whole answer is kept for comparison after the restore. This works because the day is
    // fixed, so no state can drift in between.
    const json before = ok("get_due_items", {{"memberId", "c"}});
    // The answer is the number under which the deleted member is kept; restore_deleted_item and
    // discard_deleted_item take it as their id.
    const json number = ok("delete_member", {{"id", "c"}});
    ASSERT_TRUE(number.is_number_integer()) << number;
    EXPECT_TRUE(ok("get_recurring_items", {{"memberId", "c"}}).empty());

    ok("restore_deleted_item", {{"id", number}});
    EXPECT_EQ(ok("get_recurring_items", {{"memberId", "c"}}).size(), 1u);
    EXPECT_EQ(ok("get_due_items", {{"memberId", "c"}}), before);

    // Deleted again and forgotten: its kept items go with it.
    const json again = ok("delete_member", {{"id", "c"}});
    ok("discard_deleted_item", {{"id", again}});
    json child = member_json("c", "李小雨", false, "2025-02-01T00:00:00.000Z");
    child["birth_date"] = "2025-01-31";
    ok("create_member", {{"member", child}});
    EXPECT_TRUE(ok("get_recurring_items", {{"memberId", "c"}}).empty());
}

TEST_F(DueCommandsTest, AMemberIsNotPutBackOverItsItemsRestoredMeanwhile) {
    ok("create_recurring_item", {{"item", recurring_json("k1", "c", "牙科检查", 6, "2025-03-01")}});
    // The backup is taken before the deletion, so merging it brings back the member and its item
    // while the deleted copy is still kept. Restoring that copy must then be refused, and the item
    // must still be there once, not twice.
    const std::string backup = ok("export_data").get<std::string>();
    const json number = ok("delete_member", {{"id", "c"}});
    ok("restore_backup", {{"backup", backup}, {"mode", "merge"}});
    EXPECT_NE(error("restore_deleted_item", {{"id", number}}).find("已在本机"), std::string::npos);
    EXPECT_EQ(ok("get_recurring_items", {{"memberId", "c"}}).size(), 1u);
}

}  // namespace
}  // namespace kinfolio::testing
