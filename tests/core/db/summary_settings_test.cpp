/*
 * Checks what the store answers after rows are written to it: the health summary of one member,
 * and the application settings. Rows arrive partly through the store's own calls and partly
 * through a separate raw SQLite connection to the same file, which also plants odd values,
 * triggers and views. Where an answer is compared as a whole struct, an unexpected change in a
 * field the test is not about fails it too. The last test opens a new database for each case,
 * because its cases destroy tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "database_fixture.h"
#include "time_zone.h"

namespace kinfolio::testing {
namespace {

TEST_F(DatabaseTest, SummaryCountsTheMembersRowsAndFindsTheLatestVital) {
    // An empty store still gives an answer for an id it has never seen: a default summary, not an
    // error.
    EXPECT_EQ(db().get_summary("m1").value(), HealthSummary{});

    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    ASSERT_TRUE(db().create_member(make_member("m2", "t")).has_value());
    int number = 0;
    // Five records with two medications and one allergy: ignoring the type, or swapping those two
    // counts, changes the result below.
    for (const char* type : {"allergy", "medication", "medication", "checkup", "vaccine"}) {
        ASSERT_TRUE(db().create_record(make_record("r" + std::to_string(++number), "m1", type, "2024-01-01"))
                        .has_value());
    }
    ASSERT_TRUE(db().create_record(make_record("r-m2", "m2", "allergy", "2024-01-01")).has_value());
    // The later measurement is inserted first, so taking the most recently inserted row as the
    // latest would return january and fail.
    const VitalSign latest = make_vital("march", "m1", "2024-03-01");
    ASSERT_TRUE(db().create_vital(latest).has_value());
    ASSERT_TRUE(db().create_vital(make_vital("january", "m1", "2024-01-05")).has_value());

    // The first number counts the members of the whole store, so it is 2 even for an id that
    // belongs to nobody. The numbers after it cover only the rows of the member asked for.
    EXPECT_EQ(db().get_summary("m1").value(), (HealthSummary{2, 5, 2, 1, 2, latest}));
    EXPECT_EQ(db().get_summary("m2").value(), (HealthSummary{2, 1, 0, 1, 0, std::nullopt}));
    EXPECT_EQ(db().get_summary("nobody").value(), (HealthSummary{2, 0, 0, 0, 0, std::nullopt}));

    // Only the first row counts: an unreadable latest row leaves no latest vital.
    RawConnection(path_).exec(
        "INSERT INTO vital_signs (id, member_id, date, systolic, notes, created_at) "
        "VALUES ('broken', 'm1', '2024-12-01', 99.5, '', 't')");
    // The planted 99.5 has a fraction, so SQLite keeps it as a real number even in an integer
    // column. The row still raises the total from 2 to 3, and the readable march row does not take
    // its place as the latest.
    const HealthSummary summary = db().get_summary("m1").value();
    EXPECT_EQ(summary.total_vitals, 3);
    EXPECT_FALSE(summary.latest_vitals.has_value());
}

// The plans current on the local date of the store's clock: started by then
// and not stopped (the stop date is the first day without the medicine).
TEST_F(DatabaseTest, SummaryCountsThePlansAndThoseCurrentOnTheLocalDate) {
    const TimeZone zone("Asia/Shanghai");
    // 2026-03-08T16:30Z is 00:30 on 2026-03-09 in Shanghai.
    db().use_clock([] { return std::chrono::system_clock::from_time_t(1772987400); });
    ASSERT_TRUE(db().create_member(make_member("m1", "t")).has_value());
    struct Plan {
        const char* id;
        const char* start;
        const char* stop;
    };
    // Two plans start today on purpose. With only one, the local date and the UTC date would both
    // give a count of 2, and the test could not tell which date was used.
    for (const Plan& plan :
         {Plan{"starts-today", "2026-03-09", ""}, Plan{"also-starts-today", "2026-03-09", ""},
          Plan{"stops-tomorrow", "2026-01-01", "2026-03-10"},
          Plan{"stopped-today", "2026-01-01", "2026-03-09"}, Plan{"starts-tomorrow", "2026-03-10", ""}}) {
        Medication medication;
        medication.id = plan.id;
        medication.member_id = "m1";
        medication.name = plan.id;
        medication.times = {"08:00"};
        medication.start_date = plan.start;
        medication.stop_date = plan.stop;
        ASSERT_TRUE(db().create_medication(medication).has_value());
    }
    const HealthSummary summary = db().get_summary("m1").value();
    EXPECT_EQ(summary.plans_count, 5);
    // The two started today and the one stopping tomorrow (on the UTC date,
    // 2026-03-08, it would be the one stopping tomorrow and the one stopped today).
    EXPECT_EQ(summary.current_plans_count, 3);
    EXPECT_EQ(summary.medications_count, 0);  // the 常用药 records are counted apart
}

TEST_F(DatabaseTest, StoredMinutesTextsParseStrictlyOrFallBackToFive) {
    // With nothing saved yet, the answer is the defaults: 5 minutes and no default member.
    EXPECT_EQ(db().get_settings().value(), (AppSettings{5, ""}));

    struct Case {
        const char* stored;  // an SQL literal for the value column
        int64_t minutes;
    };
    // One leading sign and leading zeros are accepted, and the whole text must be a number within
    // 64 bits: 9223372036854775807 is read, one more falls back to 5. The last case is a blob,
    // which falls back as well. The smallest value is written as a subtraction because C++ has no
    // negative literals, and its digits alone do not fit the type.
    const Case cases[] = {
        {"'15'", 15},
        {"'+10'", 10},
        {"'007'", 7},
        {"'-1'", -1},
        {"'0'", 0},
        {"'9223372036854775807'", 9223372036854775807},
        {"'-9223372036854775808'", -9223372036854775807 - 1},
        {"'abc'", 5},
        {"''", 5},
        {"'+'", 5},
        {"'-'", 5},
        {"' 10'", 5},
        {"'10 '", 5},
        {"'1.5'", 5},
        {"'9223372036854775808'", 5},
        {"'+-1'", 5},
        {"'--1'", 5},
        {"'1e3'", 5},
        {"X'3135'", 5},
    };
    RawConnection raw(path_);
    // A second setting stays in place throughout, to show that an unreadable minutes value falls
    // back alone and does not discard the member.
    raw.exec("INSERT INTO settings (key, value) VALUES ('default_member_id', 'm7')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The literal is spliced into the statement, not bound, so a case can choose the SQL type
        // as well as the content.
        raw.exec(std::string("INSERT OR REPLACE INTO settings (key, value) VALUES ('auto_lock_minutes', ") +
                 c.stored + ")");
        EXPECT_EQ(db().get_settings().value(), (AppSettings{c.minutes, "m7"}));
    }
}

TEST_F(DatabaseTest, SavedSettingsAreDecimalTextAndReadBack) {
    ASSERT_TRUE(db().save_settings({-3, "m1"}).has_value());
    ASSERT_TRUE(db().save_settings({-3, "m2"}).has_value());

    RawConnection raw(path_);
    // The typeof condition is part of the check: a value stored as an integer would match no row,
    // even though it also reads as -3.
    EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key='auto_lock_minutes' AND typeof(value)='text'"),
              "-3");
    EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key='lock_on_desktop_lock'"), "true");
    EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key='show_medicine_names'"), "true");
    // Two saves leave four rows, one for each setting, so the second save replaced the rows of the
    // first.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM settings"), 4);
    EXPECT_EQ(db().get_settings().value(), (AppSettings{-3, "m2"}));
    ASSERT_TRUE(db().save_settings({-3, "m2", false}).has_value());
    EXPECT_EQ(db().get_settings().value(), (AppSettings{-3, "m2", false}));
    ASSERT_TRUE(db().save_settings({-3, "m2", true, false}).has_value());
    EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key='show_medicine_names'"), "false");
    EXPECT_EQ(db().get_settings().value(), (AppSettings{-3, "m2", true, false}));
    // Puts both flags back to true, so that the comparisons with {-3, "m2"} after the refused
    // saves hold.
    ASSERT_TRUE(db().save_settings({-3, "m2"}).has_value());

    // The rows are saved together: a refused second statement undoes the first.
    raw.exec(
        "CREATE TRIGGER refuse_member BEFORE INSERT ON settings WHEN NEW.key = 'default_member_id' "
        "BEGIN SELECT RAISE(ABORT, 'member refused'); END");
    // ABORT undoes only the statement that raised it. The 45 written just before goes away only if
    // both statements share a transaction that is rolled back.
    const auto saved = db().save_settings({45, "m3"});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().display(), "数据库错误: member refused");
    EXPECT_EQ(db().get_settings().value(), (AppSettings{-3, "m2"}));

    // A refused first statement ends the operation before the second runs.
    raw.exec("DROP TRIGGER refuse_member");
    raw.exec(
        "CREATE TRIGGER refuse_minutes BEFORE INSERT ON settings WHEN NEW.key = 'auto_lock_minutes' "
        "BEGIN SELECT RAISE(ABORT, 'minutes refused'); END");
    EXPECT_EQ(db().save_settings({60, "m9"}).error().payload(), "minutes refused");
    EXPECT_EQ(db().get_settings().value(), (AppSettings{-3, "m2"}));
}

// A read that fails fails the whole answer, whether its statement cannot
// be prepared (a dropped table) or fails while stepping (a view whose
// column overflows): never a 0, a missing latest measurement or a default.
TEST(SummarySettingsTest, ABrokenTableFailsTheSummaryOrTheSettingsInsteadOfAFallback) {
    // The smallest 64-bit integer has no positive counterpart in 64 bits, so SQLite raises an
    // error when it evaluates this. The statement still prepares, and the failure comes while
    // stepping.
    constexpr const char* kOverflow = "abs(-9223372036854775807 - 1)";
    const struct {
        const char* name;
        std::string breakage;
        bool summary_fails;
        bool settings_fail;
    } cases[] = {
        {"members dropped", "DROP TABLE family_members", true, false},
        {"measurements dropped", "DROP TABLE vital_signs", true, false},
        {"records failing while read",
         std::string("DROP TABLE medical_records; CREATE VIEW medical_records AS SELECT 'm1' AS member_id, "
                     "'allergy' AS record_type, ") +
             kOverflow + " AS id",
         true, false},
        {"latest measurement failing while read",
         std::string("ALTER TABLE vital_signs RENAME TO kept; CREATE VIEW vital_signs AS SELECT *, ") +
             kOverflow + " AS broken FROM kept ORDER BY broken",
         true, false},
        {"settings dropped", "DROP TABLE settings", false, true},
        {"settings failing while read",
         std::string("DROP TABLE settings; CREATE VIEW settings AS SELECT 'auto_lock_minutes' AS key, ") +
             kOverflow + " AS value",
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the database, so it is destroyed after it.
        const TempDir dir;
        const std::string path = dir.file("kinfolio.db");
        auto opened = Database::open(path);
        ASSERT_TRUE(opened.has_value()) << opened.error().describe();
        Database& database = **opened;
        ASSERT_TRUE(database.create_member(make_member("m1", "t")).has_value());
        ASSERT_TRUE(database.create_vital(make_vital("v1", "m1", "2024-03-01")).has_value());
        // Both reads must work before the damage, so that a failure afterwards can be put down to
        // the breakage alone.
        ASSERT_TRUE(database.get_summary("m1").has_value());
        ASSERT_TRUE(database.get_settings().has_value());
        RawConnection(path).exec(c.breakage);

        const auto summary = database.get_summary("m1");
        // Compared in both directions: a broken settings table must leave the summary working, and
        // a broken summary table must leave the settings working.
        EXPECT_EQ(!summary.has_value(), c.summary_fails);
        if (!summary) {
            EXPECT_EQ(summary.error().kind(), AppError::Kind::Storage) << summary.error().display();
        }
        const auto settings = database.get_settings();
        EXPECT_EQ(!settings.has_value(), c.settings_fail);
        if (!settings) {
            EXPECT_EQ(settings.error().kind(), AppError::Kind::Storage) << settings.error().display();
        }
    }
}

}  // namespace
}  // namespace kinfolio::testing
