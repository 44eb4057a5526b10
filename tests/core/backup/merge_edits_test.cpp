#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/restore.h"
#include "commands/command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

constexpr const char* kMade = "2026-01-01T08:00:00.000Z";
constexpr const char* kEdited = "2026-01-02T08:00:00.000Z";

// Two computers with the same family: A (the fixture's database) and B, a
// second database filled from A's backup. An edit made on one crosses to
// the other by a merge, and an older copy of the same rows never undoes it.
class MergeEditsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        auto database = Database::open(other_dir_.file("kinfolio.db"));
        ASSERT_TRUE(database.has_value()) << database.error().describe();
        other_ = std::make_unique<AppState>();
        other_->database = std::move(*database);
        other_->safety_copies = SafetyCopies::beside(other_dir_.file("kinfolio.db"));
    }

    // Runs a command on B that must succeed.
    json on_b(const std::string& name, const json& args = json::object()) {
        const auto reply = commands::dispatch(*other_, name, args);
        EXPECT_TRUE(reply && reply->ok) << name << ": " << (reply ? reply->body : "not taken");
        return reply && reply->ok ? json::parse(reply->body) : json();
    }

    json merge(const std::function<json(const std::string&, const json&)>& run, const std::string& backup) {
        return run("restore_backup", {{"backup", backup}, {"mode", "merge"}});
    }

    TempDir other_dir_;
    std::unique_ptr<AppState> other_;
};

json member_named(const std::string& name, const std::string& updated_at) {
    json member = member_json("m1", name, true, kMade);
    member["updated_at"] = updated_at;
    return member;
}

json reading(const std::string& id, int systolic, const std::string& updated_at) {
    json vital = vital_json(id, "m1", "2026-01-01");
    vital["created_at"] = kMade;
    vital["systolic"] = systolic;
    vital["updated_at"] = updated_at;
    return vital;
}

TEST_F(MergeEditsTest, AnEditCrossesBothWaysAndAnOlderCopyNeverUndoesIt) {
    const auto on_a = [&](const std::string& name, const json& args) { return ok(name, args); };
    const auto on_b_run = [&](const std::string& name, const json& args) { return on_b(name, args); };
    set_up_password();
    on_b("setup_master_password", {{"password", "secret"}});
    ok("create_member", {{"member", member_named("王芳", kMade)}});
    ok("create_vital", {{"vital", reading("v1", 120, kMade)}});
    ok("create_vital", {{"vital", reading("v2", 118, kMade)}});
    merge(on_b_run, ok("export_data").get<std::string>());
    const std::string older_on_b = on_b("export_data").get<std::string>();
    ASSERT_EQ(older_on_b, ok("export_data").get<std::string>());

    // A edits the member and one reading (same ids, same creation times).
    ok("update_member", {{"member", member_named("王芳芳", kEdited)}});
    ok("update_vital", {{"vital", reading("v1", 135, kEdited)}});
    const std::string edited_on_a = ok("export_data").get<std::string>();

    // B takes A's edits.
    const json into_b = merge(on_b_run, edited_on_a);
    EXPECT_EQ(into_b["members"], json({{"added", 0}, {"updated", 1}, {"kept", 0}, {"removed", 0}}));
    EXPECT_EQ(into_b["vital_signs"], json({{"added", 0}, {"updated", 1}, {"kept", 1}, {"removed", 0}}));
    EXPECT_EQ(on_b("get_all_members")[0]["name"], "王芳芳");
    EXPECT_EQ(on_b("export_data").get<std::string>(), edited_on_a);

    // B's older copy merged into A leaves A's edits.
    const json into_a = merge(on_a, older_on_b);
    EXPECT_EQ(into_a["members"], json({{"added", 0}, {"updated", 0}, {"kept", 1}, {"removed", 0}}));
    EXPECT_EQ(into_a["vital_signs"], json({{"added", 0}, {"updated", 0}, {"kept", 2}, {"removed", 0}}));
    EXPECT_EQ(ok("export_data").get<std::string>(), edited_on_a);
    const json vitals = ok("get_vitals", {{"memberId", "m1"}});
    ASSERT_EQ(vitals.size(), 2u);
    for (const json& vital : vitals) {
        EXPECT_EQ(vital["systolic"], vital["id"] == "v1" ? 135 : 118) << vital;
    }
}

// The limit of believable stamps is a day after now, written as the page
// writes its stamps (UTC), so that it compares with them as text.
TEST(LatestBelievableStampTest, IsADayAfterNowInThePagesFormat) {
    using namespace std::chrono;
    struct Case {
        sys_seconds now;
        std::string limit;
    };
    const Case cases[] = {
        {sys_days{2026y / December / 31} + 23h + 59min + 59s, "2027-01-01T23:59:59.999Z"},
        {sys_days{2024y / February / 28}, "2024-02-29T00:00:00.999Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(latest_believable_stamp(c.now), c.limit);
    }
}

}  // namespace
}  // namespace kinfolio::testing
