/*
 * Follows deleted rows through listing, restoring, discarding and expiry, on a clock the test
 * moves itself. The tables are counted over a second connection, because the list command purges
 * as it reads and so cannot show the rows it is about to remove.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"
#include "db/database_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// Through the commands: the page deletes, lists and puts back; reading the
// list purges what has expired from the file itself.
TEST_F(CommandTest, DeletedItemsArePutBackAndTheListPurgesExpiredOnes) {
    auto now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} + std::chrono::hours(8);
    // Captured by reference, so adding to `now` later moves the database's time too.
    state_->database->use_clock([&now] { return now; });
    set_up_password();
    ok("create_member", {{"member", member_json("m1", "外婆", true, "2024-01-01T00:00:00.000Z")}});
    ok("create_vital", {{"vital", vital_json("v1", "m1", "2026-12-19")}});
    ok("create_record", {{"record", record_json("r1", "m1", "allergy", "2026-12-01")}});
    const std::string before = ok("export_data").get<std::string>();

    const json member = ok("delete_member", {{"id", "m1"}});
    ASSERT_TRUE(member.is_number_integer());
    const json listed = ok("list_deleted_items");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], member);
    EXPECT_EQ(listed[0]["kind"], "member");
    EXPECT_EQ(listed[0]["member_name"], "外婆");
    EXPECT_EQ(listed[0]["deleted_at"], "2026-12-20T08:00:00.000Z");
    EXPECT_EQ(listed[0]["vital_count"], 1);
    EXPECT_EQ(listed[0]["record_count"], 1);
    EXPECT_EQ(ok("restore_deleted_item", {{"id", member}}), nullptr);
    // An equal export shows that the measurement and the record came back with the member,
    // unchanged.
    EXPECT_EQ(ok("export_data").get<std::string>(), before);
    // Restoring used the item up, so its id is refused the second time.
    EXPECT_EQ(error("restore_deleted_item", {{"id", member}}),
              "无法恢复: 最近删除中已没有这一项（可能已超过 30 天或已永久删除）");

    const json vital = ok("delete_vital", {{"id", "v1"}});
    ok("discard_deleted_item", {{"id", vital}});
    EXPECT_EQ(ok("list_deleted_items"), json::array());

    ok("delete_record", {{"id", "r1"}});
    // One day past the 30 that the refusal above mentions.
    now += std::chrono::days(31);
    RawConnection raw(dir_.file("kinfolio.db"));
    // Still 1: passing time alone removes nothing until the list is read.
    ASSERT_EQ(raw.integer("SELECT COUNT(*) FROM deleted_medical_records"), 1);
    EXPECT_EQ(ok("list_deleted_items"), json::array());
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM deleted_medical_records"), 0);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM deleted_items"), 0);
}

}  // namespace
}  // namespace kinfolio::testing
