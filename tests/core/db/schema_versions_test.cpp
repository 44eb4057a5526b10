/*
 * Opens database files of an older, the current and a newer format version and checks what
 * Database::open does with each. An older file is upgraded in place when it can be written and
 * refused when access is read-only; a newer one is refused either way. make_version_1_file writes
 * the old format with a raw connection, because Database::open would produce the current one. The
 * tests also read user_version, row counts and bytes outside the Database object, so that the file
 * itself is checked and not just what the object reports.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "database_fixture.h"
#include "db/schema.h"

namespace kinfolio::testing {
namespace {

// Binary mode keeps the bytes as they are on every platform; a file that cannot be opened gives an
// empty string.
std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file as the first released build left it: the version-1 tables, its
// rows, and user_version 0 (that build recorded no version).
void make_version_1_file(const std::string& path) {
    RawConnection raw(path);
    // SQLite records WAL mode in the file, so the file is still in that mode when Database::open
    // comes to it.
    raw.exec("PRAGMA journal_mode=WAL");
    raw.exec(schema::kVersion1);
    // The row has no update time. The upgrade has to supply one, and the test expects the creation
    // time in its place.
    raw.exec(
        "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, created_at) "
        "VALUES ('m1', '张三', 'male', '1950-02-03', 'parent', 1, '2024-01-01T08:00:00.000Z')");
    // Temperature, oxygen saturation, time and context are not among these columns; the upgrade
    // test reads them back as nullopt or as empty text.
    raw.exec(
        "INSERT INTO vital_signs (id, member_id, date, height, weight, systolic, diastolic, heart_rate, "
        "blood_sugar, notes, created_at) VALUES ('v1', 'm1', '2024-03-01', 170.0, 65.5, 135, 85, 72, 6.1, "
        "'晨起', '2024-03-01T08:00:00.000Z')");
    raw.exec(
        "INSERT INTO medical_records (id, member_id, record_type, title, date, hospital, doctor, content, "
        "attachments, created_at, updated_at) VALUES ('r1', 'm1', 'allergy', '青霉素', '2020-01-01', '', '', "
        "'皮疹', '[]', 't', 't')");
    raw.exec("INSERT INTO settings (key, value) VALUES ('auto_lock_minutes', '15')");
    // This one row is what has_master_password is expected to find after the upgrade.
    raw.exec("INSERT INTO master_key (id, salt, verifier, encrypted_key) VALUES (1, 's', 'v', 'k')");
}

// Follows one file through its whole life: written as version 1, upgraded by the first open, read,
// extended with new fields, closed and opened once more. The steps build on each other, so the
// later counts include the rows added in between.
TEST(SchemaVersionsTest, AVersion1FileIsUpgradedWithEveryRowKept) {
    TempDir dir;
    const std::string path = dir.file("kinfolio.db");
    make_version_1_file(path);

    auto opened = Database::open(path);
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    // A reference into the object that opened owns; it must not be used after opened->reset()
    // further down.
    Database& db = **opened;

    EXPECT_EQ(RawConnection(path).integer("PRAGMA user_version"), schema::kCurrentVersion);
    const auto members = db.get_all_members();
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ(members->front().name, "张三");
    EXPECT_TRUE(members->front().is_default);
    // Rows from before update times were kept were last saved when made.
    EXPECT_EQ(members->front().updated_at, "2024-01-01T08:00:00.000Z");
    const auto vitals = db.get_vitals_by_member("m1");
    ASSERT_TRUE(vitals.has_value());
    ASSERT_EQ(vitals->size(), 1u);
    EXPECT_EQ(vitals->front().systolic, 135);
    EXPECT_EQ(vitals->front().notes, "晨起");
    // Fields added after version 1 read as not given.
    EXPECT_EQ(vitals->front().temperature, std::nullopt);
    EXPECT_EQ(vitals->front().oxygen_saturation, std::nullopt);
    EXPECT_EQ(vitals->front().time, "");
    EXPECT_EQ(vitals->front().context, "");
    EXPECT_EQ(vitals->front().updated_at, "2024-03-01T08:00:00.000Z");
    EXPECT_EQ(members->front().blood_type, "");
    EXPECT_EQ(members->front().emergency_contact_phone, "");
    EXPECT_EQ(db.get_records_by_member("m1", "allergy")->size(), 1u);
    EXPECT_EQ(db.get_settings().value().auto_lock_minutes, 15);
    EXPECT_TRUE(db.has_master_password());
    // The family has added no lab test yet; the upgraded file keeps one, and
    // refuses a second of the same name.
    EXPECT_EQ(db.get_lab_tests().value(), std::vector<AddedLabTest>{});
    const AddedLabTest added{.id = "t1",
                             .name = "同型半胱氨酸",
                             .abbreviation = "HCY",
                             .group_name = "其他",
                             .unit = "μmol/L",
                             .units = {{"mg/L", 1.0, 7.397}},
                             .range_text = "5-15",
                             .created_at = "2024-03-01T08:00:00.000Z",
                             .updated_at = "2024-03-01T08:00:00.000Z"};
    ASSERT_TRUE(db.add_lab_test(added).has_value());
    // A new id with the same name, so that a refusal can come from the name alone. The list read
    // afterwards must hold just the first test.
    AddedLabTest same_name = added;
    same_name.id = "t2";
    EXPECT_FALSE(db.add_lab_test(same_name).has_value());
    EXPECT_EQ(db.get_lab_tests().value(), std::vector<AddedLabTest>{added});
    // The upgraded file takes new rows with every field.
    VitalSign next = make_vital("v2", "m1", "2024-03-02");
    next.temperature = 38.2;
    next.oxygen_saturation = 96;
    next.time = "21:30";
    next.context = "before_sleep";
    ASSERT_TRUE(db.create_vital(next).has_value());
    // v2 is dated a day after v1, so it is the front of the list. Comparing the whole struct also
    // covers the fields that make_vital filled in.
    EXPECT_EQ(db.get_vitals_by_member("m1")->front(), next);
    // Starts from the member as read after the upgrade, so the whole-struct comparison also shows
    // that the update left the other fields alone.
    FamilyMember member = members->front();
    member.blood_type = "AB";
    member.rh_factor = "negative";
    member.chronic_conditions = "高血压";
    member.emergency_contact_name = "李四";
    member.emergency_contact_relationship = "儿子";
    member.emergency_contact_phone = "13800000000";
    ASSERT_TRUE(db.update_member(member).has_value());
    EXPECT_EQ(db.get_all_members()->front(), member);

    // Opening it again changes nothing more.
    opened->reset();
    auto again = Database::open(path);
    ASSERT_TRUE(again.has_value()) << again.error().describe();
    // The two are v1 from the old file and v2 added after the upgrade: a second open neither drops
    // nor repeats rows.
    EXPECT_EQ((*again)->get_vitals_by_member("m1")->size(), 2u);
}

// The bytes are taken after the version is raised and before the first attempt to open, then
// compared after both attempts. A refusal that had already written something to the main file
// would show there.
TEST(SchemaVersionsTest, AFileFromANewerVersionIsRefusedAndLeftUntouched) {
    TempDir dir;
    const std::string path = dir.file("kinfolio.db");
    {
        // The inner scope ends the life of this database, so it is closed before the version
        // number is changed behind its back.
        auto created = Database::open(path);
        ASSERT_TRUE(created.has_value());
        ASSERT_TRUE((*created)->create_member(make_member("m1", "t")).has_value());
    }
    RawConnection(path).exec("PRAGMA user_version=" + std::to_string(schema::kCurrentVersion + 1));
    const std::string before = file_bytes(path);

    for (const auto access : {Database::Access::ReadWrite, Database::Access::ReadOnly}) {
        const auto opened = Database::open(path, access);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().describe(),
                  "数据库文件由更新版本的应用创建（格式版本 " + std::to_string(schema::kCurrentVersion + 1) +
                      "，本版本最高支持 " + std::to_string(schema::kCurrentVersion) +
                      "），请升级应用后再打开；文件未作任何改动");
        // Read-only access is refused in this loop as well, so the error must not suggest it as a
        // way out.
        EXPECT_FALSE(opened.error().read_only_may_work);
    }
    // Compared before the next line opens the file again with a raw connection.
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(RawConnection(path).integer("PRAGMA user_version"), schema::kCurrentVersion + 1);
}

TEST(SchemaVersionsTest, ReadOnlyAccessNeedsAFileOfThisVersion) {
    TempDir dir;
    const std::string path = dir.file("kinfolio.db");
    make_version_1_file(path);
    // A version-1 file is an old one only while the current version is above 1; otherwise there
    // would be nothing to refuse.
    if (schema::kCurrentVersion > 1) {
        const auto old = Database::open(path, Database::Access::ReadOnly);
        ASSERT_FALSE(old.has_value());
        EXPECT_EQ(old.error().message,
                  "数据库文件需要升级到新的格式，但现在无法写入（磁盘已满或文件不可写）");
    }
    // The result is a temporary, so the upgraded database is closed again at the end of this
    // statement, before the read-only open.
    ASSERT_TRUE(Database::open(path).has_value());  // upgraded

    auto opened = Database::open(path, Database::Access::ReadOnly);
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    Database& db = **opened;
    EXPECT_TRUE(db.read_only());
    EXPECT_EQ(db.get_all_members()->size(), 1u);
    const auto refused = db.create_member(make_member("m2", "t"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().payload(), Database::kReadOnlyText);
    EXPECT_FALSE(db.wipe_all().has_value());
    // Counted in the file itself: m1 is still there, so the wipe did nothing, and m2 is not, so
    // neither did the insert.
    EXPECT_EQ(RawConnection(path).integer("SELECT COUNT(*) FROM family_members"), 1);
}

}  // namespace
}  // namespace kinfolio::testing
