/*
 * Stores lab panels through the shared database fixture and reads them back to check listing
 * order, what an update may change, what a member's deletion takes along, and how unreadable rows
 * are treated. make_panel builds a panel with two fixed results, and panel_ids cuts a listing down
 * to its ids so that content and order are compared at once. The second test goes past the store
 * with a raw connection to damage a row in place.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/database_fixture.h"

namespace kinfolio::testing {
namespace {

// created_at fills two fields, so it is copied where the other arguments are moved; moving it into
// the first would leave the second without a known value.
LabPanel make_panel(std::string id, std::string member_id, std::string date, std::string created_at) {
    return {.id = std::move(id),
            .member_id = std::move(member_id),
            .date = std::move(date),
            .title = "肝功能",
            .hospital = "",
            .record_id = "",
            .results = {{"alt", "45", "U/L", "9-50", ""}, {"ast", "52", "U/L", "15-40", "high"}},
            .created_at = created_at,
            .updated_at = created_at};
}

// A failed listing comes out as an empty list, so a test that must tell the two apart checks the
// result itself, as the update below does with panels.
std::vector<std::string> panel_ids(const Result<std::vector<LabPanel>>& panels) {
    std::vector<std::string> ids;
    for (const LabPanel& panel : panels.value_or(std::vector<LabPanel>{})) {
        ids.push_back(panel.id);
    }
    return ids;
}

// Panels list newest first (by date, then by creation) with their rows in
// order; an update rewrites all but the owner and creation time; a member's
// panels go with it.
TEST_F(DatabaseTest, LabPanelsKeepTheirRowsAndGoWithTheirMember) {
    for (const char* id : {"m1", "m2"}) {
        ASSERT_TRUE(db().create_member(make_member(id, "2024-01-01T00:00:00.000Z")).has_value());
    }
    ASSERT_TRUE(db().create_record(make_record("r9", "m1", "checkup", "2023-06-01")).has_value());
    ASSERT_TRUE(db().create_lab_panel(make_panel("old", "m1", "2023-05-01", "2023-05-01T01:00:00.000Z")));
    ASSERT_TRUE(db().create_lab_panel(make_panel("first", "m1", "2024-03-08", "2024-03-08T01:00:00.000Z")));
    ASSERT_TRUE(db().create_lab_panel(make_panel("second", "m1", "2024-03-08", "2024-03-08T02:00:00.000Z")));
    ASSERT_TRUE(db().create_lab_panel(make_panel("other", "m2", "2024-01-01", "2024-01-01T01:00:00.000Z")));
    // "second" and "first" share a date, so the creation time decides: 02:00 is listed before
    // 01:00. "old", from 2023, comes last.
    EXPECT_EQ(panel_ids(db().get_lab_panels_by_member("m1")),
              (std::vector<std::string>{"second", "first", "old"}));

    // The owner m2 and the creation time in 2099 are there to be ignored; the stored panel must
    // still show m1 and 2023-05-01.
    LabPanel changed = make_panel("old", "m2", "2023-06-01", "2099-01-01T00:00:00.000Z");
    changed.results = {{"我的项目", "阳性", "", "阴性", "high"}};
    changed.record_id = "r9";
    changed.updated_at = "2024-04-01T00:00:00.000Z";
    ASSERT_TRUE(db().update_lab_panel(changed));
    const auto panels = db().get_lab_panels_by_member("m1");
    ASSERT_TRUE(panels.has_value());
    // Even with its new date, 2023-06-01, the changed panel is older than the two of 2024-03-08,
    // so it is still the last.
    const LabPanel& stored = panels->back();
    EXPECT_EQ(stored.member_id, "m1");
    EXPECT_EQ(stored.created_at, "2023-05-01T01:00:00.000Z");
    EXPECT_EQ(stored.results, changed.results);
    EXPECT_EQ(stored.record_id, "r9");
    EXPECT_EQ(stored.date, "2023-06-01");

    ASSERT_TRUE(db().delete_lab_panel("first"));
    ASSERT_TRUE(db().delete_member("m1"));
    EXPECT_EQ(panel_ids(db().get_lab_panels_by_member("m1")), std::vector<std::string>{});
    EXPECT_EQ(panel_ids(db().get_lab_panels_by_member("m2")), std::vector<std::string>{"other"});
}

// A panel whose stored rows are not a valid list is left out of the list
// and makes the backup fail rather than leave it out.
TEST_F(DatabaseTest, APanelWithUnreadableRowsIsNeverSilentlyBackedUp) {
    ASSERT_TRUE(db().create_member(make_member("m1", "2024-01-01T00:00:00.000Z")).has_value());
    ASSERT_TRUE(db().create_lab_panel(make_panel("good", "m1", "2024-01-01", "2024-01-01T00:00:00.000Z")));
    ASSERT_TRUE(db().create_lab_panel(make_panel("bad", "m1", "2024-02-01", "2024-02-01T00:00:00.000Z")));
    // The text stays valid JSON, so it is the shape of the row that makes it unreadable, not its
    // syntax.
    RawConnection(path_).exec("UPDATE lab_panels SET results='[{\"test\": 1}]' WHERE id='bad'");
    EXPECT_EQ(panel_ids(db().get_lab_panels_by_member("m1")), std::vector<std::string>{"good"});
    const auto backup = db().read_backup();
    ASSERT_FALSE(backup.has_value());
    EXPECT_NE(backup.error().display().find("化验单"), std::string::npos) << backup.error().display();
}

}  // namespace
}  // namespace kinfolio::testing
