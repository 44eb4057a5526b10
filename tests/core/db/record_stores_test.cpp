/*
 * Exercises the member, vital sign and record stores of Database against a real file: list order,
 * round trips, updates, deletes and failures. The tests write through db(), read the lists back
 * and compare either whole records or just their ids. Rows that the stores would not write are
 * planted through a RawConnection. Two kinds of bad data are kept apart: a row with an unreadable
 * column is dropped from its list, while a read that breaks off turns the whole list into an
 * error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "database_fixture.h"

namespace kinfolio::testing {
namespace {

// Reduces a listing to its ids in the order returned, so one comparison checks content and order
// together. A failed listing is recorded as a test failure and then treated as empty, so the loop
// stays valid. The error is only touched when the check fails, since the streamed part is not
// evaluated otherwise.
template <typename Record>
std::vector<std::string> ids(const Result<std::vector<Record>>& listed) {
    std::vector<std::string> result;
    EXPECT_TRUE(listed.has_value()) << listed.error().display();
    for (const Record& record : listed.value_or(std::vector<Record>{})) {
        result.push_back(record.id);
    }
    return result;
}

using Ids = std::vector<std::string>;

TEST_F(DatabaseTest, ListsComeInTheirFixedOrders) {
    // An empty table and an unknown member both give a successful empty list; ids() would flag an
    // error.
    EXPECT_EQ(ids(db().get_all_members()), Ids{});
    EXPECT_EQ(ids(db().get_vitals_by_member("m1")), Ids{});

    ASSERT_TRUE(db().create_member(make_member("old", "2024-01-01T08:00:00.000Z")).has_value());
    ASSERT_TRUE(
        db().create_member(make_member("newest-default", "2024-01-03T08:00:00.000Z", true)).has_value());
    ASSERT_TRUE(db().create_member(make_member("middle", "2024-01-02T08:00:00.000Z")).has_value());
    ASSERT_TRUE(db().create_member(make_member("other", "2024-01-04T08:00:00.000Z")).has_value());
    // The default member leads although two others were created earlier. The rest follow by
    // ascending created_at, not by insertion: middle was inserted after newest-default but dates
    // from before it.
    EXPECT_EQ(ids(db().get_all_members()), (Ids{"newest-default", "old", "middle", "other"}));

    // January, March, February: the dates go in unsorted, so neither insertion order nor its
    // reverse could pass for the newest-first order expected below.
    for (const auto& [id, date] :
         {std::pair{"v-jan", "2024-01-05"}, {"v-mar", "2024-03-01"}, {"v-feb", "2024-02-10"}}) {
        ASSERT_TRUE(db().create_vital(make_vital(id, "old", date)).has_value());
    }
    ASSERT_TRUE(db().create_vital(make_vital("v-other", "other", "2024-02-20")).has_value());
    EXPECT_EQ(ids(db().get_vitals_by_member("old")), (Ids{"v-mar", "v-feb", "v-jan"}));

    ASSERT_TRUE(db().create_record(make_record("allergy-old", "old", "allergy", "2023-05-01")).has_value());
    ASSERT_TRUE(db().create_record(make_record("checkup", "old", "checkup", "2024-06-01")).has_value());
    ASSERT_TRUE(db().create_record(make_record("allergy-new", "old", "allergy", "2024-01-01")).has_value());
    ASSERT_TRUE(
        db().create_record(make_record("allergy-other", "other", "allergy", "2024-02-01")).has_value());
    // An empty type means no filter, so the checkup appears among the allergies, newest date
    // first. A given type must match exactly, including case: Allergy finds nothing.
    EXPECT_EQ(ids(db().get_records_by_member("old", "")), (Ids{"checkup", "allergy-new", "allergy-old"}));
    EXPECT_EQ(ids(db().get_records_by_member("old", "allergy")), (Ids{"allergy-new", "allergy-old"}));
    EXPECT_EQ(ids(db().get_records_by_member("old", "Allergy")), Ids{});
    EXPECT_EQ(ids(db().get_records_by_member("old", "vaccine")), Ids{});
}

TEST_F(DatabaseTest, RecordsRoundTripWithEveryFieldAndAbsentMeasurements) {
    const FamilyMember member{"m1", "王五", "male", "", "other", false, "2024-01-01T08:00:00.000Z"};
    VitalSign bare = make_vital("bare", "m1", "2024-03-01");
    // Absent measurements must come back as absent, not as zero, so this record clears the six
    // optional readings that make_vital fills in.
    bare.height = bare.weight = bare.blood_sugar = std::nullopt;
    bare.systolic = bare.diastolic = bare.heart_rate = std::nullopt;
    const VitalSign full = make_vital("full", "m1", "2024-02-01");
    const MedicalRecord record = make_record("r1", "m1", "medication", "2024-03-01");
    ASSERT_TRUE(db().create_member(member).has_value());
    ASSERT_TRUE(db().create_vital(bare).has_value());
    ASSERT_TRUE(db().create_vital(full).has_value());
    ASSERT_TRUE(db().create_record(record).has_value());

    EXPECT_EQ(db().get_all_members(), std::vector<FamilyMember>{member});
    // Whole records are compared here, so a column that is swapped or lost shows up. The bare
    // reading comes first because its date is later.
    EXPECT_EQ(db().get_vitals_by_member("m1"), (std::vector<VitalSign>{bare, full}));
    EXPECT_EQ(db().get_records_by_member("m1", "medication"), std::vector<MedicalRecord>{record});
}

TEST_F(DatabaseTest, UnreadableRowsAreLeftOut) {
    ASSERT_TRUE(db().create_member(make_member("m1", "2024-01-01T08:00:00.000Z")).has_value());
    ASSERT_TRUE(db().create_vital(make_vital("good-new", "m1", "2024-09-01")).has_value());
    ASSERT_TRUE(db().create_vital(make_vital("good-old", "m1", "2024-01-01")).has_value());
    ASSERT_TRUE(db().create_record(make_record("good", "m1", "checkup", "2024-01-01")).has_value());
    RawConnection raw(path_);
    const std::string vital_columns =
        "INSERT INTO vital_signs (id, member_id, date, height, weight, systolic, diastolic, heart_rate, "
        "blood_sugar, notes, created_at) VALUES ";
    // Each row breaks one column rule; dates put them between the good rows.
    raw.exec(vital_columns +
             "('real-systolic', 'm1', '2024-05-01', NULL, NULL, 120.5, NULL, NULL, NULL, '', 't')");
    // 3000000000 is above 2147483647, the largest signed 32-bit value. Narrowing it would produce
    // a wrong pulse, so the row has to be dropped.
    raw.exec(vital_columns +
             "('huge-pulse', 'm1', '2024-05-02', NULL, NULL, NULL, NULL, 3000000000, NULL, '', 't')");
    raw.exec(vital_columns +
             "('text-height', 'm1', '2024-05-03', 'tall', NULL, NULL, NULL, NULL, NULL, '', 't')");
    raw.exec(vital_columns +
             "('blob-notes', 'm1', '2024-05-04', NULL, NULL, NULL, NULL, NULL, NULL, X'6869', 't')");
    // The cast relabels the bytes as text without checking them, so the column type is right but
    // the content is the overlong sequence C0 AF, which is not valid UTF-8.
    raw.exec(vital_columns +
             "('bad-utf8', 'm1', '2024-05-05', NULL, NULL, NULL, NULL, NULL, NULL, "
             "CAST(X'C0AF' AS TEXT), 't')");
    // Integers that fit and text that the column affinity turns into one are readable.
    raw.exec(vital_columns + "('coerced', 'm1', '2024-05-06', 170, NULL, '120', NULL, NULL, NULL, '', 't')");
    // An integer flag other than 0 or 1 is still readable: 7 counts as true, which also puts this
    // member ahead of the older m1.
    raw.exec(
        "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
        "VALUES ('flag-7', 'n', 'male', '', 'self', 7, '2024-01-02')");
    // 4294967296 is 2 to the power 32, so cutting it down to 32 bits would leave 0 and turn the
    // flag into false. The row is expected to be left out instead.
    raw.exec(
        "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
        "VALUES ('flag-huge', 'n', 'male', '', 'self', 4294967296, '2024-01-03')");
    raw.exec(
        "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
        "VALUES ('flag-text', 'n', 'male', '', 'self', 'yes', '2024-01-04')");
    raw.exec(
        "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
        "VALUES ('flag-real', 'n', 'male', '', 'self', 1.5, '2024-01-05')");
    // No column list is given, so the eleven values have to follow the table's own column order.
    // The attachments value is a blob where text is expected.
    raw.exec(
        "INSERT INTO medical_records VALUES ('blob-attachments', 'm1', 'checkup', 't', '2024-02-01', '', '', "
        "'', "
        "X'5B5D', 't', 't')");

    const auto vitals = db().get_vitals_by_member("m1");
    // The listing still succeeds with the readable rows. The coerced one, dated 2024-05-06, falls
    // between the September and January readings.
    EXPECT_EQ(ids(vitals), (Ids{"good-new", "coerced", "good-old"}));
    ASSERT_TRUE(vitals.has_value());
    EXPECT_EQ(vitals->at(1).height, 170.0);
    EXPECT_EQ(vitals->at(1).systolic, 120);
    const auto members = db().get_all_members();
    EXPECT_EQ(ids(members), (Ids{"flag-7", "m1"}));
    EXPECT_TRUE(members.has_value() && members->front().is_default);
    EXPECT_EQ(ids(db().get_records_by_member("m1", "")), Ids{"good"});
}

TEST_F(DatabaseTest, RejectedWritesCarryTheEngineMessageAndStoreNothing) {
    const FamilyMember member = make_member("m1", "t");
    ASSERT_TRUE(db().create_member(member).has_value());
    // Same id, but another name and creation time, so comparing the whole member afterwards shows
    // whether the refused insert changed the stored row.
    FamilyMember duplicate = make_member("m1", "t2");
    duplicate.name = "另一个";

    const auto created = db().create_member(duplicate);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().kind(), AppError::Kind::Storage);
    // display() puts a general prefix before the engine message, while payload(), used below,
    // gives the message alone.
    EXPECT_EQ(created.error().display(), "数据库错误: UNIQUE constraint failed: family_members.id");
    EXPECT_EQ(db().get_all_members(), std::vector<FamilyMember>{member});

    // Foreign keys are enforced: no vital sign or record for a member that does not exist.
    EXPECT_EQ(db().create_vital(make_vital("v1", "nobody", "2024-01-01")).error().payload(),
              "FOREIGN KEY constraint failed");
    EXPECT_EQ(db().create_record(make_record("r1", "nobody", "checkup", "2024-01-01")).error().payload(),
              "FOREIGN KEY constraint failed");
    // Both lists succeed and are empty, so the refused inserts left no row behind.
    EXPECT_EQ(ids(db().get_vitals_by_member("nobody")), Ids{});
    EXPECT_EQ(ids(db().get_records_by_member("nobody", "")), Ids{});
}

TEST_F(DatabaseTest, DeleteMemberRemovesItsRowsAndLeavesOthers) {
    // Two members get the same set of rows, so a delete that ignores the member id would also
    // empty the lists of m2.
    for (const char* id : {"m1", "m2"}) {
        ASSERT_TRUE(db().create_member(make_member(id, "t")).has_value());
        ASSERT_TRUE(db().create_vital(make_vital(std::string("v-") + id, id, "2024-01-01")).has_value());
        ASSERT_TRUE(
            db().create_record(make_record(std::string("r-") + id, id, "vaccine", "2024-01-01")).has_value());
    }

    ASSERT_TRUE(db().delete_member("m1").has_value());
    // Deleting an id that does not exist counts as success and changes nothing.
    ASSERT_TRUE(db().delete_member("nobody").has_value());

    EXPECT_EQ(ids(db().get_all_members()), Ids{"m2"});
    EXPECT_EQ(ids(db().get_vitals_by_member("m1")), Ids{});
    EXPECT_EQ(ids(db().get_records_by_member("m1", "")), Ids{});
    EXPECT_EQ(ids(db().get_vitals_by_member("m2")), Ids{"v-m2"});
    EXPECT_EQ(ids(db().get_records_by_member("m2", "")), Ids{"r-m2"});

    ASSERT_TRUE(db().delete_vital("v-m2").has_value());
    ASSERT_TRUE(db().delete_record("r-m2").has_value());
    EXPECT_EQ(ids(db().get_vitals_by_member("m2")), Ids{});
    EXPECT_EQ(ids(db().get_records_by_member("m2", "")), Ids{});
}

TEST_F(DatabaseTest, DeleteMemberThatFailsPartWayDeletesNothing) {
    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    ASSERT_TRUE(db().create_vital(make_vital("v1", "m1", "2024-01-01")).has_value());
    ASSERT_TRUE(db().create_record(make_record("r1", "m1", "allergy", "2024-01-01")).has_value());
    // The trigger is stored in the file's schema, so it still applies to db() after this temporary
    // connection closes at the end of the statement. It refuses the removal of r1, and the vital
    // sign and the member must then survive too.
    RawConnection(path_).exec(
        "CREATE TRIGGER keep_records BEFORE DELETE ON medical_records BEGIN SELECT RAISE(ABORT, 'records "
        "kept'); END");

    const auto deleted = db().delete_member("m1");

    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().payload(), "records kept");
    EXPECT_EQ(ids(db().get_vitals_by_member("m1")), Ids{"v1"});
    EXPECT_EQ(ids(db().get_records_by_member("m1", "")), Ids{"r1"});
    EXPECT_EQ(ids(db().get_all_members()), Ids{"m1"});
}

TEST_F(DatabaseTest, UpdatesRewriteEverythingButIdMemberAndCreation) {
    const FamilyMember member = make_member("m1", "2024-01-01T08:00:00.000Z");
    ASSERT_TRUE(db().create_member(member).has_value());
    ASSERT_TRUE(db().create_member(make_member("m2", "2024-01-02T08:00:00.000Z")).has_value());
    const VitalSign vital = make_vital("v1", "m1", "2024-01-01");
    ASSERT_TRUE(db().create_vital(vital).has_value());
    const MedicalRecord record = make_record("r1", "m1", "checkup", "2024-01-01");
    ASSERT_TRUE(db().create_record(record).has_value());

    // The changes also alter fields that an update must not touch: created_at in all three, and
    // member_id in the vital sign and the record. A store that wrote them would fail the
    // comparison below.
    FamilyMember member_change{
        "m1", "新名字", "male", "2000-01-01", "parent", true, "2099-01-01T00:00:00.000Z"};
    VitalSign vital_change{"v1",
                           "m2",
                           "2024-02-02",
                           std::nullopt,
                           70.5,
                           130,
                           85,
                           std::nullopt,
                           6.1,
                           "饭后",
                           "2099-01-01T00:00:00.000Z"};
    MedicalRecord record_change{"r1",
                                "m2",
                                "allergy",
                                "青霉素",
                                "2024-02-02",
                                "医院",
                                "李医生",
                                "皮疹",
                                "[\"a.pdf\"]",
                                "2099-01-01T00:00:00.000Z",
                                "2024-02-02T09:00:00.000Z"};
    ASSERT_TRUE(db().update_member(member_change).has_value());
    ASSERT_TRUE(db().update_vital(vital_change).has_value());
    ASSERT_TRUE(db().update_record(record_change).has_value());

    // Builds the expected rows by putting the protected fields back to their original values. The
    // record's last timestamp is not put back, so its new value must have been stored.
    member_change.created_at = member.created_at;
    vital_change.member_id = vital.member_id;
    vital_change.created_at = vital.created_at;
    record_change.member_id = record.member_id;
    record_change.created_at = record.created_at;
    EXPECT_EQ(db().get_all_members()->front(), member_change);
    // Listing under m1 finds the row only if the move to m2 was ignored.
    EXPECT_EQ(db().get_vitals_by_member("m1"), std::vector<VitalSign>{vital_change});
    EXPECT_EQ(db().get_records_by_member("m1", ""), std::vector<MedicalRecord>{record_change});

    // An id that no row has: nothing is stored and nothing is reported.
    ASSERT_TRUE(db().update_vital(make_vital("ghost", "m1", "2030-01-01")).has_value());
    ASSERT_TRUE(db().update_member(make_member("ghost", "t")).has_value());
    EXPECT_EQ(ids(db().get_vitals_by_member("m1")), Ids{"v1"});
    EXPECT_EQ(ids(db().get_all_members()), (Ids{"m1", "m2"}));
}

TEST_F(DatabaseTest, AListCutShortByADamagedFileIsAStorageErrorNotAShorterList) {
    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    // Later rows get earlier dates, so the newest-first list reads the rows
    // at the end of the file last.
    constexpr int kRows = 400;
    // The years run from 3000 down to 2601, so they keep four digits and sort correctly as text.
    // With 1000 bytes of notes in each of 400 rows, the table spans many pages, and damage to one
    // of them leaves plenty of rows to read first.
    for (int i = 0; i < kRows; ++i) {
        VitalSign vital = make_vital("v" + std::to_string(i), "m1", std::to_string(3000 - i) + "-01-01");
        vital.notes = std::string(1000, 'x');
        ASSERT_TRUE(db().create_vital(vital).has_value());
    }
    // Confirms that the full list can be read before the damage, so the later error must come from
    // the overwritten page.
    ASSERT_EQ(db().get_vitals_by_member("m1")->size(), static_cast<std::size_t>(kRows));

    // Closing checkpoints everything into the main file; then its last page
    // (rows the list reaches late) is overwritten with bytes no page can hold.
    database_.reset();
    {
        // Opening for both input and output keeps the existing content; output alone would
        // truncate the file.
        std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
        // 4096 bytes is SQLite's default page size, so the write replaces the last page and leaves
        // the file length unchanged.
        file.seekp(-4096, std::ios::end);
        const std::string garbage(4096, '\xff');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        ASSERT_TRUE(file.good());
    }
    // Opening still succeeds because the first page, which holds the file header and the start of
    // the schema, was not touched. The damage only surfaces when a query reaches the last page.
    reopen();

    // Some rows may be read before the bad page is met. They must be discarded, because a caller
    // could not tell a partial list from a complete one.
    const auto listed = db().get_vitals_by_member("m1");
    ASSERT_FALSE(listed.has_value()) << listed->size() << " of " << kRows
                                     << " rows passed for the whole list";
    EXPECT_EQ(listed.error().kind(), AppError::Kind::Storage);
    EXPECT_EQ(listed.error().payload(), "database disk image is malformed");
}

// Same-day readings come newest first by time of day; a reading without a
// time comes after the timed ones of its day. The summary's latest is the
// list's first.
TEST_F(DatabaseTest, SameDayReadingsAreOrderedByTimeAndTheSummaryTakesTheNewest) {
    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    const struct {
        const char* id;
        const char* date;
        const char* time;
    } readings[] = {
        {"morning", "2024-03-02", "07:05"},   {"untimed", "2024-03-02", ""},
        {"night", "2024-03-02", "22:40"},     {"noon", "2024-03-02", "12:00"},
        {"yesterday", "2024-03-01", "23:59"}, {"older-untimed", "2024-02-28", ""},
    };
    // The readings go in neither by date nor by time, so the expected order has to come from the
    // query.
    for (const auto& reading : readings) {
        VitalSign vital = make_vital(reading.id, "m1", reading.date);
        vital.time = reading.time;
        ASSERT_TRUE(db().create_vital(vital).has_value());
    }
    // The date decides first, so yesterday at 23:59 still follows the readings of March 2. Within
    // that day the times fall from 22:40 to 07:05, and the empty time sorts below them in
    // descending text order.
    EXPECT_EQ(ids(db().get_vitals_by_member("m1")),
              (Ids{"night", "noon", "morning", "untimed", "yesterday", "older-untimed"}));
    // The summary has to use the same tie-break as the list: going by date alone, any of the four
    // readings from March 2 could be picked.
    const auto latest = db().get_summary("m1").value().latest_vitals;
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->id, "night");
}

}  // namespace
}  // namespace kinfolio::testing
