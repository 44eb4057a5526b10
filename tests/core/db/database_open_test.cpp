/*
 * Checks how a database file is opened, reopened and wiped, and how its master-key row is written
 * and read. The fixture tests act through db() and open a RawConnection on the same path, to count
 * rows or to plant a state such as a renamed table or a blocking trigger. Both connections share
 * one file, so each sees the other's changes. Failing opens use plain TEST, because the fixture's
 * SetUp needs an open that succeeds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "database_fixture.h"

namespace kinfolio::testing {
namespace {

TEST_F(DatabaseTest, MasterKeyRowIsAbsentThenReplacedAsOneRow) {
    EXPECT_EQ(db().has_master_password(), false);
    const auto absent = db().get_master_key();
    // The outer result tells whether the read worked, the inner optional whether a row exists.
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());

    ASSERT_TRUE(db().save_master_key({"salt-1", "verifier-1", "key-1"}).has_value());
    ASSERT_TRUE(db().save_master_key({"salt-2", "verifier-2", "key-2"}).has_value());

    EXPECT_EQ(db().has_master_password(), true);
    const auto row = db().get_master_key();
    ASSERT_TRUE(row.has_value() && row->has_value());
    EXPECT_EQ((*row)->salt, "salt-2");
    EXPECT_EQ((*row)->verifier, "verifier-2");
    EXPECT_EQ((*row)->encrypted_key, "key-2");

    RawConnection raw(path_);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM master_key"), 1);
    // The schema itself refuses a second row, even from a connection outside the store.
    EXPECT_EQ(raw.exec_error(
                  "INSERT INTO master_key (id, salt, verifier, encrypted_key) VALUES (2, 's', 'v', 'k')"),
              "CHECK constraint failed: id = 1");
}

TEST_F(DatabaseTest, MasterKeyColumnThatIsNotTextIsAnErrorNotAbsent) {
    RawConnection raw(path_);
    // SQLite does not turn a blob literal into text on insert, so the row exists and counts as a
    // master password, yet reading it fails.
    raw.exec("INSERT INTO master_key (id, salt, verifier, encrypted_key) VALUES (1, 's', X'00FF', 'k')");
    EXPECT_EQ(db().has_master_password(), true);
    const auto row = db().get_master_key();
    ASSERT_FALSE(row.has_value());
    EXPECT_EQ(row.error().kind(), AppError::Kind::Storage);
}

TEST_F(DatabaseTest, MasterKeyReadsThatFailAreErrorsAndCreateNeverReplaces) {
    ASSERT_EQ(db().create_master_key({"salt-1", "verifier-1", "key-1"}), true);
    // False means a row was already there and stays as it was: salt-1 remains, where
    // save_master_key would have replaced it.
    EXPECT_EQ(db().create_master_key({"salt-2", "verifier-2", "key-2"}), false);
    EXPECT_EQ(db().get_master_key().value().value().salt, "salt-1");

    RawConnection raw(path_);
    // Both reads must now fail, since a plain false or an absent row would look like a file with
    // no master key yet.
    raw.exec("ALTER TABLE master_key RENAME TO master_key_gone");
    const auto has = db().has_master_password();
    ASSERT_FALSE(has.has_value());
    EXPECT_EQ(has.error().kind(), AppError::Kind::Storage);
    EXPECT_FALSE(db().get_master_key().has_value());
}

TEST_F(DatabaseTest, ReopeningTheFileKeepsEveryRow) {
    const FamilyMember member = make_member("m1", "2024-01-01T08:00:00.000Z", true);
    const VitalSign vital = make_vital("v1", "m1", "2024-03-01");
    const MedicalRecord record = make_record("r1", "m1", "allergy", "2024-02-01");
    const AppSettings settings{15, "m1"};
    ASSERT_TRUE(db().create_member(member).has_value());
    ASSERT_TRUE(db().create_vital(vital).has_value());
    ASSERT_TRUE(db().create_record(record).has_value());
    ASSERT_TRUE(db().save_settings(settings).has_value());
    ASSERT_TRUE(db().save_master_key({"s", "v", "k"}).has_value());

    reopen();

    EXPECT_EQ(db().get_all_members(), std::vector<FamilyMember>{member});
    EXPECT_EQ(db().get_vitals_by_member("m1"), std::vector<VitalSign>{vital});
    EXPECT_EQ(db().get_records_by_member("m1", ""), std::vector<MedicalRecord>{record});
    EXPECT_EQ(db().get_settings().value(), settings);
    EXPECT_EQ(db().has_master_password(), true);
    // The connection settings are back on: WAL journal and enforced foreign keys.
    RawConnection raw(path_);
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
    // WAL mode is recorded in the file, but foreign key enforcement belongs to one connection, so
    // it takes an insert through db() to show it.
    EXPECT_EQ(db().create_vital(make_vital("v2", "nobody", "2024-03-02")).error().payload(),
              "FOREIGN KEY constraint failed");
}

TEST(DatabaseOpenTest, FailuresNameTheStepAndCarryTheEngineMessage) {
    TempDir dir;
    // Not a database: the first statement (the pragma batch) fails.
    const std::string garbage = dir.file("garbage.db");
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the open. SQLite reads the header only when a statement needs it, so opening alone does not
    // fail.
    std::ofstream(garbage) << std::string(4096, 'x');
    // A table already holding an index's name: the schema batch fails.
    const std::string clash = dir.file("clash.db");
    // Tables and indexes share one namespace in SQLite. The file is otherwise valid, so the
    // earlier steps pass.
    RawConnection(clash).exec("CREATE TABLE idx_records_type (x)");

    struct Case {
        std::string path;
        std::string message;
        std::string cause;
    };
    // One failure for each step, in the order they run. SQLite creates a missing file but not a
    // missing directory.
    const Case cases[] = {
        {dir.file("missing-dir/kinfolio.db"), "无法打开数据库", "unable to open database file"},
        {garbage, "无法设置数据库日志模式", "file is not a database"},
        {clash, "初始化表失败", "there is already a table named idx_records_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto opened = Database::open(c.path);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().message, c.message);
        EXPECT_EQ(opened.error().cause, c.cause);
        EXPECT_EQ(opened.error().describe(), c.message + ": " + c.cause);
    }
}

TEST_F(DatabaseTest, WipeAllEmptiesEveryTableAndKeepsTheSchema) {
    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    ASSERT_TRUE(db().create_vital(make_vital("v1", "m1", "2024-03-01")).has_value());
    ASSERT_TRUE(db().create_record(make_record("r1", "m1", "checkup", "2024-03-01")).has_value());
    ASSERT_TRUE(db().save_settings({30, "m1"}).has_value());
    ASSERT_TRUE(db().save_master_key({"s", "v", "k"}).has_value());

    ASSERT_TRUE(db().wipe_all().has_value());

    RawConnection raw(path_);
    for (const char* table : {"vital_signs", "medical_records", "family_members", "settings", "master_key"}) {
        EXPECT_EQ(raw.integer(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    EXPECT_EQ(db().has_master_password(), false);
    // With no settings rows left the defaults come back: the saved 30 reads as 5.
    EXPECT_EQ(db().get_settings().value(), (AppSettings{5, ""}));
    EXPECT_TRUE(db().create_member(make_member("m1", "t")).has_value());
}

TEST_F(DatabaseTest, AWipeThatFailsPartWayDeletesNothing) {
    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    ASSERT_TRUE(db().create_vital(make_vital("v1", "m1", "2024-03-01")).has_value());
    ASSERT_TRUE(db().save_settings({30, "m1"}).has_value());
    ASSERT_TRUE(db().save_master_key({"s", "v", "k"}).has_value());
    RawConnection raw(path_);
    // The trigger is stored in the file, so it also fires for the store's connection. It runs once
    // per deleted row, so settings must hold rows first. ABORT undoes just the refused statement;
    // the earlier deletions come back only if wipe_all rolls back its transaction.
    raw.exec(
        "CREATE TRIGGER keep_settings BEFORE DELETE ON settings BEGIN SELECT RAISE(ABORT, 'settings kept'); "
        "END");

    const auto wiped = db().wipe_all();

    ASSERT_FALSE(wiped.has_value());
    EXPECT_EQ(wiped.error().kind(), AppError::Kind::Storage);
    EXPECT_EQ(wiped.error().payload(), "settings kept");
    // The deletions before the refused one are rolled back with it.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM vital_signs"), 1);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM family_members"), 1);
    // Settings fill several rows, so the untouched table counts 4, not 1.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM settings"), 4);
    EXPECT_EQ(db().has_master_password(), true);
}

}  // namespace
}  // namespace kinfolio::testing
