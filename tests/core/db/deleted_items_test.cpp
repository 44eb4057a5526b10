#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "db/record_sql.h"

namespace kinfolio::testing {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

// 2026-12-01T09:30:00.250Z.
const TimePoint kDeletedAt = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + hours(9) +
                             std::chrono::minutes(30) + milliseconds(250);
constexpr const char* kDeletedAtText = "2026-12-01T09:30:00.250Z";

// A family whose rows all differ in their stamps from their creation
// times, so a put-back that rewrites either shows: m1 (the default) with
// two measurements, two records and two lab panels, m2 with one of each.
class DeletedItemsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db().use_clock([this] { return now_; });
        FamilyMember grandma = make_member("m1", "2020-01-01T08:00:00.000Z", true);
        grandma.name = "外婆";
        grandma.updated_at = "2025-05-05T05:05:05.005Z";
        FamilyMember son = make_member("m2", "2020-02-02T08:00:00.000Z");
        son.updated_at = "2025-06-06T06:06:06.006Z";
        ASSERT_TRUE(db().create_member(grandma).has_value());
        ASSERT_TRUE(db().create_member(son).has_value());
        for (const auto& [id, member, date] :
             {std::tuple{"v1", "m1", "2026-11-01"}, {"v2", "m1", "2026-11-02"}, {"v3", "m2", "2026-11-03"}}) {
            VitalSign vital = make_vital(id, member, date);
            vital.temperature = 37.8;
            vital.time = "07:45";
            vital.context = "fasting";
            vital.updated_at = std::string("2026-11-20T10:00:00.000Z");
            vital.weight.reset();
            ASSERT_TRUE(db().create_vital(vital).has_value());
        }
        for (const auto& [id, member, date] :
             {std::tuple{"r1", "m1", "2026-10-10"}, {"r2", "m1", "2026-10-12"}, {"r3", "m2", "2026-10-14"}}) {
            MedicalRecord record = make_record(id, member, "medication", date);
            record.updated_at = "2026-10-11T11:11:11.111Z";
            ASSERT_TRUE(db().create_record(record).has_value());
        }
        for (const auto& [id, member, date] :
             {std::tuple{"p1", "m1", "2026-09-01"}, {"p2", "m1", "2026-09-05"}, {"p3", "m2", "2026-09-09"}}) {
            LabPanel panel{
                .id = id,
                .member_id = member,
                .date = date,
                .title = "血脂四项",
                .hospital = "协和医院",
                .record_id = "r1",
                .results = {{"tc", "5.8", "mmol/L", "3.1-5.2", "high"}, {"我的项目", "阴性", "", "", ""}},
                .created_at = "2026-09-01T08:00:00.000Z",
                .updated_at = "2026-09-10T10:10:10.010Z"};
            ASSERT_TRUE(db().create_lab_panel(panel).has_value());
        }
        before_ = rows();
    }

    FamilyRows rows() {
        auto read = db().read_backup();
        EXPECT_TRUE(read.has_value()) << read.error().display();
        return read.value_or(FamilyRows{});
    }

    std::vector<DeletedItem> listed() {
        auto read = db().list_deleted_items();
        EXPECT_TRUE(read.has_value()) << read.error().display();
        return read.value_or(std::vector<DeletedItem>{});
    }

    int64_t kept_rows() {
        RawConnection raw(path_);
        return raw.integer(
            "SELECT (SELECT COUNT(*) FROM deleted_items) + (SELECT COUNT(*) FROM deleted_family_members) + "
            "(SELECT COUNT(*) FROM deleted_vital_signs) + (SELECT COUNT(*) FROM deleted_medical_records) + "
            "(SELECT COUNT(*) FROM deleted_lab_panels)");
    }

    static bool same(const FamilyRows& a, const FamilyRows& b) {
        return a.members == b.members && a.vital_signs == b.vital_signs &&
               a.medical_records == b.medical_records && a.lab_panels == b.lab_panels;
    }

    TimePoint now_ = kDeletedAt;
    FamilyRows before_;
};

template <typename Record>
std::vector<std::string> ids_of(const std::vector<Record>& rows) {
    std::vector<std::string> ids;
    for (const Record& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

using Ids = std::vector<std::string>;

// Each kind of deletion is kept as one item that says what went, and
// putting it back gives every row as it was: same ids, same stamps, every
// column.
TEST_F(DeletedItemsTest, EachKindIsKeptListedAndPutBackExactly) {
    struct Case {
        std::string name;
        std::function<Result<int64_t>(Database&)> remove;
        std::string kind;
        std::string item_id;
        std::string member_name;
        int64_t vital_count;
        int64_t record_count;
        Ids members_left;
        Ids vitals_left;
        Ids records_left;
        int64_t lab_panel_count = 0;
        Ids panels_left = Ids{"p2", "p1", "p3"};
    };
    const std::vector<Case> cases = {
        {"vital", [](Database& db) { return db.delete_vital("v2"); }, "vital", "v2", "外婆", 1, 0,
         Ids{"m1", "m2"}, Ids{"v1", "v3"}, Ids{"r2", "r1", "r3"}},
        {"record", [](Database& db) { return db.delete_record("r1"); }, "record", "r1", "外婆", 0, 1,
         Ids{"m1", "m2"}, Ids{"v2", "v1", "v3"}, Ids{"r2", "r3"}},
        {"lab panel", [](Database& db) { return db.delete_lab_panel("p1"); }, "lab_panel", "p1", "外婆", 0, 0,
         Ids{"m1", "m2"}, Ids{"v2", "v1", "v3"}, Ids{"r2", "r1", "r3"}, 1, Ids{"p2", "p3"}},
        {"member with everything of hers", [](Database& db) { return db.delete_member("m1"); }, "member",
         "m1", "外婆", 2, 2, Ids{"m2"}, Ids{"v3"}, Ids{"r3"}, 2, Ids{"p3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto number = c.remove(db());
        ASSERT_TRUE(number.has_value()) << number.error().display();
        EXPECT_GT(*number, 0);

        // Gone from the family, so from every backup too.
        const FamilyRows after = rows();
        EXPECT_EQ(ids_of(after.members), c.members_left);
        EXPECT_EQ(ids_of(after.vital_signs), c.vitals_left);
        EXPECT_EQ(ids_of(after.medical_records), c.records_left);
        EXPECT_EQ(ids_of(after.lab_panels), c.panels_left);

        const auto items = listed();
        ASSERT_EQ(items.size(), 1u);
        const DeletedItem& item = items.front();
        EXPECT_EQ(item.id, *number);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.item_id, c.item_id);
        EXPECT_EQ(item.member_id, "m1");
        EXPECT_EQ(item.member_name, c.member_name);
        EXPECT_EQ(item.deleted_at, kDeletedAtText);
        EXPECT_EQ(item.days_left, 30);
        EXPECT_EQ(item.vital_count, c.vital_count);
        EXPECT_EQ(item.record_count, c.record_count);
        EXPECT_EQ(item.lab_panel_count, c.lab_panel_count);
        // A measurement or record comes with its row, as stored.
        if (c.kind == "vital") {
            ASSERT_TRUE(item.vital.has_value());
            EXPECT_EQ(*item.vital, before_.vital_signs[0]);
        } else {
            EXPECT_FALSE(item.vital.has_value());
        }
        if (c.kind == "record") {
            ASSERT_TRUE(item.record.has_value());
            EXPECT_EQ(item.record->id, "r1");
            EXPECT_EQ(item.record->updated_at, "2026-10-11T11:11:11.111Z");
        } else {
            EXPECT_FALSE(item.record.has_value());
        }
        if (c.kind == "lab_panel") {
            ASSERT_TRUE(item.lab_panel.has_value());
            EXPECT_EQ(*item.lab_panel, before_.lab_panels[1]);
        } else {
            EXPECT_FALSE(item.lab_panel.has_value());
        }

        const auto restored = db().restore_deleted_item(*number);
        ASSERT_TRUE(restored.has_value()) << restored.error().display();
        EXPECT_TRUE(same(rows(), before_));
        EXPECT_TRUE(listed().empty());
        EXPECT_EQ(kept_rows(), 0);
    }
}

// Nothing is kept for an id that is not stored, and numbers are never
// given twice (an undo holding an old number never puts back another item).
TEST_F(DeletedItemsTest, NumbersAreNeverReusedAndAMissingIdKeepsNothing) {
    EXPECT_EQ(db().delete_vital("nobody").value_or(-1), 0);
    EXPECT_EQ(db().delete_member("nobody").value_or(-1), 0);
    EXPECT_EQ(kept_rows(), 0);

    const int64_t first = db().delete_vital("v1").value_or(0);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(db().discard_deleted_item(first).has_value());
    const int64_t second = db().delete_vital("v2").value_or(0);
    EXPECT_GT(second, first);
    EXPECT_EQ(db().restore_deleted_item(first).error().display(),
              "无法恢复: 最近删除中已没有这一项（可能已超过 30 天或已永久删除）");
    EXPECT_EQ(ids_of(rows().vital_signs), (Ids{"v3"}));
}

// A deletion and its item are one change: a failure in any step leaves the
// family and the deleted items as they were; so does a failed put-back.
TEST_F(DeletedItemsTest, AFailureAtAnyStepChangesNothing) {
    struct Case {
        std::string name;
        std::string trigger;
        std::function<Result<int64_t>(Database&)> run;
    };
    const auto put_back_first = [](Database& db) -> Result<int64_t> {
        auto items = db.list_deleted_items();
        if (!items || items->empty()) {
            return fail(AppError::internal("nothing listed"));
        }
        KF_TRY(db.restore_deleted_item(items->front().id));
        return items->front().id;
    };
    const std::vector<Case> cases = {
        {"keeping a measurement",
         "CREATE TRIGGER fault BEFORE INSERT ON deleted_vital_signs BEGIN SELECT RAISE(ABORT, 'fault'); END",
         [](Database& db) { return db.delete_vital("v1"); }},
        {"deleting a measurement",
         "CREATE TRIGGER fault BEFORE DELETE ON vital_signs BEGIN SELECT RAISE(ABORT, 'fault'); END",
         [](Database& db) { return db.delete_vital("v1"); }},
        {"deleting a record",
         "CREATE TRIGGER fault BEFORE DELETE ON medical_records BEGIN SELECT RAISE(ABORT, 'fault'); END",
         [](Database& db) { return db.delete_record("r2"); }},
        {"keeping a member's records",
         "CREATE TRIGGER fault BEFORE INSERT ON deleted_medical_records BEGIN SELECT RAISE(ABORT, 'fault'); "
         "END",
         [](Database& db) { return db.delete_member("m1"); }},
        {"deleting the member last",
         "CREATE TRIGGER fault BEFORE DELETE ON family_members BEGIN SELECT RAISE(ABORT, 'fault'); END",
         [](Database& db) { return db.delete_member("m1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection(path_).exec(c.trigger);
        const auto outcome = c.run(db());
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().payload(), "fault");
        EXPECT_TRUE(same(rows(), before_));
        EXPECT_EQ(kept_rows(), 0);
        RawConnection(path_).exec("DROP TRIGGER fault");
    }

    // A put-back refused part-way (her second record) keeps her deleted and listed.
    ASSERT_TRUE(db().delete_member("m1").has_value());
    const FamilyRows deleted = rows();
    const int64_t kept = kept_rows();
    RawConnection(path_).exec(
        "CREATE TRIGGER fault BEFORE INSERT ON medical_records WHEN NEW.id='r2' BEGIN SELECT RAISE(ABORT, "
        "'fault'); END");
    const auto outcome = put_back_first(db());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().payload(), "fault");
    EXPECT_TRUE(same(rows(), deleted));
    EXPECT_EQ(kept_rows(), kept);
    RawConnection(path_).exec("DROP TRIGGER fault");
    ASSERT_TRUE(put_back_first(db()).has_value());
    EXPECT_TRUE(same(rows(), before_));
}

// What cannot be put back as it was is refused with the reason, and
// nothing changes: an id stored again, a member who is gone.
TEST_F(DeletedItemsTest, PuttingBackIsRefusedWhenItWouldNotFit) {
    const int64_t vital = db().delete_vital("v1").value_or(0);
    const int64_t record = db().delete_record("r1").value_or(0);
    ASSERT_GT(vital, 0);
    ASSERT_GT(record, 0);

    // The same measurement stored again (a merge brought it back).
    ASSERT_TRUE(db().create_vital(before_.vital_signs[1]).has_value());
    EXPECT_EQ(db().restore_deleted_item(vital).error().display(),
              "无法恢复: 这条体征记录已在本机（可能已从备份恢复），未作改动");

    // The record's member deleted after it: she comes back first.
    const int64_t member = db().delete_member("m1").value_or(0);
    ASSERT_GT(member, 0);
    const FamilyRows without_her = rows();
    EXPECT_EQ(db().restore_deleted_item(record).error().display(),
              "无法恢复: 所属成员“外婆”已被删除，请先在最近删除中恢复该成员");
    EXPECT_TRUE(same(rows(), without_her));
    EXPECT_EQ(listed().size(), 3u);

    // Her measurement v1 is stored again, so she cannot come back whole.
    ASSERT_TRUE(db().create_member(before_.members[0]).has_value());
    ASSERT_TRUE(db().create_vital(before_.vital_signs[1]).has_value());
    const FamilyRows with_copy = rows();
    EXPECT_EQ(db().restore_deleted_item(member).error().display(),
              "无法恢复: 这位成员或其记录已在本机（可能已从备份恢复），未作改动");
    EXPECT_TRUE(same(rows(), with_copy));

    ASSERT_TRUE(db().delete_member("m1").has_value());
    ASSERT_TRUE(db().restore_deleted_item(member).has_value());
    ASSERT_TRUE(db().restore_deleted_item(record).has_value());
    EXPECT_TRUE(same(rows(), before_));
}

// One default member at most: a deleted default comes back as the default
// only when no other member became it meanwhile.
TEST_F(DeletedItemsTest, APutBackMemberIsTheDefaultOnlyWhenNoOtherIs) {
    const int64_t first = db().delete_member("m1").value_or(0);
    ASSERT_TRUE(db().restore_deleted_item(first).has_value());
    EXPECT_TRUE(rows().members[0].is_default);

    const int64_t again = db().delete_member("m1").value_or(0);
    FamilyMember son = before_.members[1];
    son.is_default = true;
    ASSERT_TRUE(db().update_member(son).has_value());
    ASSERT_TRUE(db().restore_deleted_item(again).has_value());
    const FamilyRows after = rows();
    ASSERT_EQ(after.members.size(), 2u);
    EXPECT_EQ(after.members[0].id, "m2");
    EXPECT_TRUE(after.members[0].is_default);
    EXPECT_FALSE(after.members[1].is_default);
    EXPECT_EQ(after.members[1].updated_at, before_.members[0].updated_at);
}

// Items are kept 30 days by the store's clock: listed with the days left,
// then purged (rows and all) and no longer put back.
TEST_F(DeletedItemsTest, ItemsArePurgedThirtyDaysAfterTheirDeletion) {
    const int64_t number = db().delete_vital("v1").value_or(0);
    ASSERT_GT(number, 0);
    const struct {
        TimePoint when;
        int64_t days_left;
    } ages[] = {
        {kDeletedAt + hours(1), 30},
        {kDeletedAt + days(1) + hours(12), 29},
        {kDeletedAt + days(29) + hours(23), 1},
        {kDeletedAt + days(30) - milliseconds(1), 1},
    };
    for (const auto& age : ages) {
        now_ = age.when;
        ASSERT_TRUE(db().purge_expired_deleted_items().has_value());
        const auto items = listed();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.front().days_left, age.days_left);
    }
    now_ = kDeletedAt + days(30) + milliseconds(1);
    EXPECT_TRUE(listed().empty());  // listed no more, even before the purge
    EXPECT_GT(kept_rows(), 0);
    ASSERT_TRUE(db().purge_expired_deleted_items().has_value());
    EXPECT_EQ(kept_rows(), 0);
    EXPECT_FALSE(db().restore_deleted_item(number).has_value());

    // A later deletion purges what expired before it, and keeps itself.
    now_ = kDeletedAt;
    ASSERT_GT(db().delete_vital("v2").value_or(0), 0);
    now_ = kDeletedAt + days(31);
    ASSERT_GT(db().delete_record("r1").value_or(0), 0);
    const auto items = listed();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().item_id, "r1");
    EXPECT_EQ(kept_rows(), 2);  // its item and its row
}

TEST_F(DeletedItemsTest, TheWipeEmptiesTheDeletedItems) {
    ASSERT_TRUE(db().delete_member("m1").has_value());
    ASSERT_TRUE(db().delete_vital("v3").has_value());
    ASSERT_GT(kept_rows(), 0);
    ASSERT_TRUE(db().wipe_all().has_value());
    EXPECT_EQ(kept_rows(), 0);
    EXPECT_TRUE(listed().empty());
}

// The tables that keep deleted rows have every column of the tables they
// come from, so a put-back never drops one (a schema step that adds a
// column to a family table must add it to its deleted_ table too).
TEST_F(DeletedItemsTest, KeptTablesHaveEveryColumnOfTheirFamilyTable) {
    const auto check = [&]<typename Record>(const Record&) {
        RawConnection raw(path_);
        const std::string table(Description<Record>::table);
        const std::string columns = "entry_id, " + record_sql::columns<Record>();
        EXPECT_EQ(raw.exec_error("SELECT " + columns + " FROM deleted_" + table), "") << table;
        EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM pragma_table_info('deleted_" + table + "')"),
                  raw.integer("SELECT COUNT(*) FROM pragma_table_info('" + table + "')") + 1)
            << table;
    };
    check(FamilyMember{});
    check(VitalSign{});
    check(MedicalRecord{});
    check(LabPanel{});
    // The files kept with records (their columns are not a record description's).
    RawConnection raw(path_);
    EXPECT_EQ(raw.integer(
                  "SELECT COUNT(*) FROM pragma_table_info('deleted_attachments') AS kept WHERE "
                  "kept.name='entry_id' OR kept.name IN (SELECT name FROM pragma_table_info('attachments'))"),
              raw.integer("SELECT COUNT(*) FROM pragma_table_info('attachments')") + 1);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM pragma_table_info('deleted_attachments')"),
              raw.integer("SELECT COUNT(*) FROM pragma_table_info('attachments')") + 1);
}

}  // namespace
}  // namespace kinfolio::testing
