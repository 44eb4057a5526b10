/*
 * Exercises SafetyCopies, which writes snapshots of the live database into a folder, lists them
 * newest first, loads them back and prunes old ones, along with the parser and formatter for their
 * file names. The fixture supplies a live database and a folder path; a test adds rows, takes
 * copies under a fixed clock, then checks both what the calls return and what is on disk. Separate
 * SafetyCopies objects often work on one folder, so numbering and order have to come from the
 * files there. Several tests also plant files by hand to show what listing, loading and pruning
 * leave alone.
 */
#include "db/safety_copies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/database_fixture.h"
#include "db/schema.h"

namespace kinfolio::testing {
namespace {

namespace fs = std::filesystem;
namespace names = safety_copy_names;

// A clock standing at a local date and time (whatever the time zone).
SafetyCopies::Clock local_clock(int year, int month, int day, int hour, int minute, int second) {
    // The tm fields count years from 1900 and months from 0, so 2026-12 becomes 126 and 11. With
    // tm_isdst at -1, mktime works out itself whether daylight saving applies, which keeps the
    // hour as given in any time zone.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&parts));
    // The moment is captured by value, so the clock stands still: repeated takes through it fall
    // in the same second and can be told apart only by number.
    return [when] { return when; };
}

// Reads the file in binary so that two results can be compared byte for byte. A file that cannot
// be opened gives an empty string, just as an empty file does.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// lstat looks at the entry itself and does not follow a link. The mask drops the file type and
// keeps the permission bits with setuid, setgid and sticky, so a stray special bit would also fail
// a comparison with 0600.
mode_t permissions(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Keeps the order of the list, because the tests compare order as well as membership.
std::vector<std::string> file_names(const std::vector<SafetyCopy>& copies) {
    std::vector<std::string> result;
    for (const SafetyCopy& copy : copies) {
        result.push_back(copy.file_name);
    }
    return result;
}

// Runs each text through parse, and sends every accepted name back through format. The rejected
// rows differ from a good name mostly in one detail, so a parser that is loosened in one place
// fails on a row that shows where.
TEST(SafetyCopyNamesTest, OnlyTheExactFormWithARealDateAndTimeIsAName) {
    struct Case {
        std::string text;
        // An empty optional means the text must be refused.
        std::optional<names::Name> parsed;
    };
    // Shared by most accepted rows; the leap-day row carries its own time.
    const names::LocalTime time{2026, 12, 16, 14, 30, 5};
    // A Name holds the time, the sequence number, the reason and the same-second counter. Sequence
    // 0 marks a name without a number: "-before-wipe-1" parses to sequence 1, while
    // "-2-before-wipe" parses to sequence 0 with same_second 2.
    const std::vector<Case> cases = {
        {"kinfolio-2026-12-16_143005-before-wipe-1.db", names::Name{time, 1, names::Reason::Wipe}},
        {"kinfolio-2026-12-16_143005-before-restore-42.db", names::Name{time, 42, names::Reason::Restore}},
        {"kinfolio-2026-12-16_143005-before-wipe-999999999.db",
         names::Name{time, 999999999, names::Reason::Wipe}},
        // Names written before copies were numbered.
        {"kinfolio-2026-12-16_143005-before-wipe.db", names::Name{time, 0, names::Reason::Wipe}},
        {"kinfolio-2026-12-16_143005-before-restore.db", names::Name{time, 0, names::Reason::Restore}},
        {"kinfolio-2026-12-16_143005-2-before-wipe.db", names::Name{time, 0, names::Reason::Wipe, 2}},
        {"kinfolio-2026-12-16_143005-999-before-restore.db",
         names::Name{time, 0, names::Reason::Restore, 999}},
        {"kinfolio-2024-02-29_000000-before-wipe.db",
         names::Name{{2024, 2, 29, 0, 0, 0}, 0, names::Reason::Wipe}},
        {"kinfolio-2026-12-16_143005-before-wipe-0.db", std::nullopt},           // numbers start at 1
        {"kinfolio-2026-12-16_143005-before-wipe-07.db", std::nullopt},          // leading zero
        {"kinfolio-2026-12-16_143005-before-wipe-1000000000.db", std::nullopt},  // beyond nine digits
        {"kinfolio-2026-12-16_143005-before-wipe-.db", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-wipe-x.db", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-wipe-3-4.db", std::nullopt},
        {"kinfolio-2026-12-16_143005-2-before-wipe-3.db", std::nullopt},   // both forms at once
        {"kinfolio-2026-12-16_143005-1-before-wipe.db", std::nullopt},     // the first has no number
        {"kinfolio-2026-12-16_143005-02-before-wipe.db", std::nullopt},    // leading zero
        {"kinfolio-2026-12-16_143005-1000-before-wipe.db", std::nullopt},  // beyond 999
        {"kinfolio-2025-02-29_143005-before-wipe.db", std::nullopt},       // no 29 February
        {"kinfolio-2026-13-01_143005-before-wipe.db", std::nullopt},
        {"kinfolio-2026-12-16_243005-before-wipe.db", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-update.db", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-update-3.db", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-wipe.db.bak", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-wipe-3.db.bak", std::nullopt},
        {"kinfolio-2026-12-16_143005-before-wipe.db/..", std::nullopt},
        {"../kinfolio-2026-12-16_143005-before-wipe.db", std::nullopt},
        {"backups/kinfolio-2026-12-16_143005-before-wipe.db", std::nullopt},
        {"/tmp/kinfolio-2026-12-16_143005-before-wipe.db", std::nullopt},
        {"Kinfolio-2026-12-16_143005-before-wipe.db", std::nullopt},
        {"kinfolio-2026-12-16 143005-before-wipe.db", std::nullopt},
        {".kinfolio-partial-a1B2c3", std::nullopt},
        {"kinfolio.db", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = names::parse(c.text);
        // This has to be fatal: the comparisons below dereference c.parsed, which is empty for a
        // text that should have been refused.
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->taken, c.parsed->taken) << c.text;
            EXPECT_EQ(parsed->sequence, c.parsed->sequence) << c.text;
            EXPECT_EQ(parsed->same_second, c.parsed->same_second) << c.text;
            EXPECT_EQ(parsed->reason, c.parsed->reason) << c.text;
            // Formatting has to give back the very same text, for the unnumbered forms too, so a
            // parsed name can be turned into the file name it came from.
            EXPECT_EQ(names::format(*parsed), c.text);
        }
    }
    EXPECT_EQ(names::display_time(time), "2026-12-16 14:30:05");
}

class SafetyCopiesTest : public DatabaseTest {
protected:
    // Only a path: the fixture does not create the folder. Tests that plant files before the first
    // take create it themselves; otherwise take does.
    fs::path folder() const { return dir_.path() / "backups"; }

    // Builds a new object on each call, so a test that calls it repeatedly also shows that nothing
    // needs to be remembered between objects. The default clock is fixed at 14:30:05.
    SafetyCopies copies(SafetyCopies::Clock clock = local_clock(2026, 12, 16, 14, 30, 5)) const {
        return SafetyCopies(folder(), std::move(clock));
    }

    // A failed take is recorded without stopping the test, and a default-constructed copy comes
    // back so that callers can read its fields.
    SafetyCopy take(const SafetyCopies& at, SafetyCopyReason reason = SafetyCopyReason::Wipe) {
        auto copy = at.take(db(), reason);
        EXPECT_TRUE(copy.has_value()) << copy.error().display();
        return copy.value_or(SafetyCopy{});
    }

    // The member goes in first because the vital and the record refer to it by id. Suffix "1"
    // gives the ids m1, v1 and r1. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void add_rows(const std::string& suffix) {
        ASSERT_TRUE(db().create_member(make_member("m" + suffix, "2024-01-01T00:00:00.000Z")).has_value());
        ASSERT_TRUE(db().create_vital(make_vital("v" + suffix, "m" + suffix, "2024-03-01")).has_value());
        ASSERT_TRUE(
            db().create_record(make_record("r" + suffix, "m" + suffix, "allergy", "2024-02-01")).has_value());
    }
};

// Every row the backup reads, as comparable text.
std::string rows_of(const Database& database) {
    const auto rows = database.read_backup();
    EXPECT_TRUE(rows.has_value()) << rows.error().display();
    // Rows are written in the order read_backup returns them, so a changed order shows up as a
    // difference too. Only the fields named below are compared.
    std::string text;
    for (const FamilyMember& member : rows->members) {
        text += "member " + member.id + " " + member.name + "\n";
    }
    for (const VitalSign& vital : rows->vital_signs) {
        text += "vital " + vital.id + " " + vital.member_id + " " + vital.date + " " + vital.notes + "\n";
    }
    for (const MedicalRecord& record : rows->medical_records) {
        text += "record " + record.id + " " + record.title + "\n";
    }
    return text;
}

// Takes a copy while another connection is in the middle of a write, then checks the copy's name,
// permissions, format and rows, and that loading it leaves the folder as it was.
TEST_F(SafetyCopiesTest, ACopyIsAPrivateSelfContainedSnapshotThatLoadsWithoutChangingIt) {
    add_rows("1");
    add_rows("2");
    // Rows another connection has not committed are not part of the snapshot.
    RawConnection other(path_);
    // BEGIN IMMEDIATE takes the write lock at once and holds it until COMMIT, so the copy has to
    // succeed while another connection is writing.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO family_members (id, name, created_at) VALUES ('uncommitted', 'x', 't')");

    const SafetyCopy copy = take(copies(), SafetyCopyReason::Restore);
    // Committing only after the take makes the live database differ from the copy, which the
    // comparison with db() below relies on.
    other.exec("COMMIT");
    EXPECT_EQ(copy.file_name, "kinfolio-2026-12-16_143005-before-restore-1.db");
    EXPECT_EQ(copy.taken_at, "2026-12-16 14:30:05");
    EXPECT_EQ(copy.reason, SafetyCopyReason::Restore);
    const fs::path file = folder() / copy.file_name;
    EXPECT_EQ(copy.size_bytes, fs::file_size(file));
    // Only the owner may enter the folder or read the copy, since it holds the same health data as
    // the live database.
    EXPECT_EQ(permissions(folder()), 0700u);
    EXPECT_EQ(permissions(file), 0600u);

    // A rollback-journal file (header bytes 18 and 19 are 1): nothing of it
    // lives in a WAL beside it.
    const std::string bytes = contents(file);
    // An SQLite file starts with a 100-byte header; checking the length first keeps the indexing
    // below within the string.
    ASSERT_GT(bytes.size(), 100u);
    // The magic text ends in a NUL byte that belongs to it. The explicit length of 16 keeps that
    // byte, which a string built from the literal alone would lose.
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(bytes[18], 1);
    EXPECT_EQ(bytes[19], 1);

    auto loaded = copies().load(copy.file_name);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    // The member 'uncommitted' is absent here: its insert was still open when the copy was taken.
    const std::string expected =
        "member m1 成员 m1\nmember m2 成员 m2\n"
        "vital v1 m1 2024-03-01 早餐前\nvital v2 m2 2024-03-01 早餐前\n"
        "record r1 记录\nrecord r2 记录\n";
    EXPECT_EQ(rows_of(**loaded), expected);
    EXPECT_NE(rows_of(db()), expected);  // the live file has the row committed since
    // Drops the loaded database before the folder is examined, so anything left behind by closing
    // it would be found as well.
    loaded->reset();

    // Loading wrote nothing: the same bytes, and no journal beside the copy.
    EXPECT_EQ(contents(file), bytes);
    std::vector<std::string> in_folder;
    // Directory iteration has no fixed order, but with a single entry expected the comparison does
    // not depend on it.
    for (const auto& entry : fs::directory_iterator(folder())) {
        in_folder.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(in_folder, std::vector<std::string>{copy.file_name});
}

TEST_F(SafetyCopiesTest, CopiesAreNumberedInOrderAndOnlyTheNewestTenStay) {
    add_rows("1");
    // Files that are not copies, and a link in a copy's name, are left alone.
    fs::create_directory(folder());
    std::ofstream(folder() / "notes.txt") << "mine";
    // This name would parse as a copy with number 99. If the link counted, the first take would
    // not get number 1 as expected below.
    const std::string linked = "kinfolio-2030-01-01_000000-before-wipe-99.db";
    // The link leads to the live database, a whole SQLite file, so it is being a link that keeps
    // it off the list and not its content.
    fs::create_symlink(path_, folder() / linked);

    const SafetyCopies same_second = copies();
    std::vector<std::string> taken;
    // All twelve takes share one second and alternate between the reasons. The number runs on
    // across both: wipe 1, restore 2, up to restore 12.
    for (int i = 0; i < 12; ++i) {
        taken.push_back(
            take(same_second, i % 2 == 0 ? SafetyCopyReason::Wipe : SafetyCopyReason::Restore).file_name);
    }
    EXPECT_EQ(taken[0], "kinfolio-2026-12-16_143005-before-wipe-1.db");
    EXPECT_EQ(taken[1], "kinfolio-2026-12-16_143005-before-restore-2.db");
    EXPECT_EQ(taken[11], "kinfolio-2026-12-16_143005-before-restore-12.db");
    // A new object with a later clock goes on to 13, so the number does not start again with the
    // second.
    taken.push_back(take(copies(local_clock(2026, 12, 16, 14, 30, 6))).file_name);
    EXPECT_EQ(taken.back(), "kinfolio-2026-12-16_143006-before-wipe-13.db");

    auto listed = copies().list();
    ASSERT_TRUE(listed.has_value()) << listed.error().display();
    // Thirteen were taken, so walking ten back from the end gives numbers 13 down to 4.
    const std::vector<std::string> newest_ten(taken.rbegin(), taken.rbegin() + 10);
    EXPECT_EQ(file_names(*listed), newest_ten);
    // Covers indexes 0 to 2, the copies numbered 1 to 3. Adding 10 to i avoids an unsigned
    // subtraction that could wrap if fewer than ten had been taken.
    for (std::size_t i = 0; i + 10 < taken.size(); ++i) {
        EXPECT_FALSE(fs::exists(folder() / taken[i])) << taken[i];
    }
    EXPECT_EQ(contents(folder() / "notes.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(folder() / linked));
}

// Local time may move back (a time zone changed, a clock corrected): the
// copy just taken is still the newest and stays; the oldest go. Copies
// named before copies were numbered list after every numbered one, in
// their own order, and are the first pruned.
TEST_F(SafetyCopiesTest, TheOrderIsTheOrderTakenWhateverTheLocalTime) {
    add_rows("1");
    fs::create_directory(folder());
    // A real copy serves as the content of the older files, because a file that holds no whole
    // database would not be listed.
    const std::string first = take(copies()).file_name;
    // Written in the order they should be listed, newest first: within one second the name with
    // counter 2 comes before the one without a counter.
    const std::vector<std::string> older = {"kinfolio-2031-05-01_100000-2-before-restore.db",
                                            "kinfolio-2031-05-01_100000-before-wipe.db",
                                            "kinfolio-2030-01-01_000000-before-restore.db"};
    for (const std::string& name : older) {
        fs::copy_file(folder() / first, folder() / name);
    }
    // Removing the only numbered copy lets numbering start at 1 again, as the first name checked
    // after the loop shows.
    fs::remove(folder() / first);

    std::vector<std::string> taken;
    // Nine takes, each an hour earlier than the one before. Sorting by local time would put the
    // latest take behind the earlier ones, so the front of the list is checked every time.
    for (int hour = 23; hour >= 15; --hour) {
        taken.push_back(
            take(copies(local_clock(2026, 12, 16, hour, 0, 0)), SafetyCopyReason::Restore).file_name);
        auto listed = copies().list();
        ASSERT_TRUE(listed.has_value());
        ASSERT_FALSE(listed->empty());
        EXPECT_EQ(listed->front().file_name, taken.back());
    }
    EXPECT_EQ(taken.front(), "kinfolio-2026-12-16_230000-before-restore-1.db");
    EXPECT_EQ(taken.back(), "kinfolio-2026-12-16_150000-before-restore-9.db");

    // Nine numbered and three older copies: the oldest of the older ones
    // goes; the older wipe copy is the only one of its kind and stays.
    std::vector<std::string> expected(taken.rbegin(), taken.rend());
    // The ten places go to the nine numbered copies and older[0]. older[1] falls outside them but
    // stays as the newest wipe copy, which makes eleven files.
    expected.push_back(older[0]);
    expected.push_back(older[1]);
    auto listed = copies().list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(file_names(*listed), expected);
    EXPECT_FALSE(fs::exists(folder() / older[2]));

    // A clock set back a year still gives the newest copy.
    const std::string back =
        take(copies(local_clock(2025, 12, 16, 12, 0, 0)), SafetyCopyReason::Restore).file_name;
    EXPECT_EQ(back, "kinfolio-2025-12-16_120000-before-restore-10.db");
    // The tenth numbered copy fills the last of the ten places, so older[0] goes, while older[1]
    // is still kept for its reason.
    listed = copies().list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->front().file_name, back);
    EXPECT_EQ(listed->size(), 11u);  // ten restore copies with data and the one wipe copy
    EXPECT_TRUE(fs::exists(folder() / older[1]));
}

// Copies of an empty database do not count toward the ten kept: however
// many are taken, the newest copy holding the family's data stays, and of
// the empty ones only the newest of each reason.
TEST_F(SafetyCopiesTest, EmptyCopiesNeverPushOutTheFamilysData) {
    add_rows("1");
    const SafetyCopies at = copies();
    const std::string with_data = take(at, SafetyCopyReason::Restore).file_name;
    // Recorded before the wipe, to compare with what the surviving copy gives back at the end.
    const std::string expected_rows = rows_of(db());
    ASSERT_TRUE(db().wipe_all().has_value());
    std::vector<std::string> empty;
    // These get numbers 2 to 12. Counted like copies with data, they would push out number 1, the
    // only one that holds rows.
    for (int i = 0; i < 11; ++i) {
        empty.push_back(take(at, SafetyCopyReason::Restore).file_name);
    }
    const std::string empty_wipe = take(at, SafetyCopyReason::Wipe).file_name;

    auto listed = at.list();
    ASSERT_TRUE(listed.has_value());
    // Numbers 13, 12 and 1 remain: the newest empty copy of each reason and the one with data.
    EXPECT_EQ(file_names(*listed), (std::vector<std::string>{empty_wipe, empty.back(), with_data}));
    auto loaded = at.load(with_data);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    EXPECT_EQ(rows_of(**loaded), expected_rows);

    // Eleven copies with data: the newest ten of them stay, with the newest
    // copy of each reason, even an empty one.
    add_rows("2");
    std::vector<std::string> full;
    for (int i = 0; i < 11; ++i) {
        full.push_back(take(at, SafetyCopyReason::Restore).file_name);
    }
    listed = at.list();
    ASSERT_TRUE(listed.has_value());
    // The eleven full copies are numbers 14 to 24, of which 24 down to 15 stay. with_data is now
    // older than ten others with data, and the newest restore copy is a full one, so neither it
    // nor the empty restore copy is kept. empty_wipe is still the newest wipe copy.
    std::vector<std::string> expected(full.rbegin(), full.rbegin() + 10);
    expected.push_back(empty_wipe);
    EXPECT_EQ(file_names(*listed), expected);
}

// A copy is published whole or not at all: files with a copy's name that
// hold no whole database (empty, cut off, not SQLite) are not listed, not
// read and do not count toward the ten kept; unfinished copies a killed
// process left under the temporary name are removed by the next take.
TEST_F(SafetyCopiesTest, FilesThatAreNoWholeCopyAreNeitherListedNorReadNorCounted) {
    add_rows("1");
    const SafetyCopies at = copies();
    const std::string good = take(at).file_name;
    const std::string good_bytes = contents(folder() / good);
    // The bytes cover an empty file, a half, a cut shortly after 4096 bytes, plain text of a
    // plausible size, and 99 bytes, one short of the SQLite header. Their dates in 2030 are later
    // than those of the real copies.
    const struct {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"kinfolio-2030-01-01_000000-before-wipe-500.db", ""},
        {"kinfolio-2030-01-01_000000-before-wipe-501.db", good_bytes.substr(0, good_bytes.size() / 2)},
        {"kinfolio-2030-01-01_000000-before-wipe-502.db", good_bytes.substr(0, 4096 + 100)},
        {"kinfolio-2030-01-01_000000-before-restore.db", std::string(8192, 'x')},
        {"kinfolio-2030-01-01_000000-before-wipe.db", good_bytes.substr(0, 99)},
    };
    for (const auto& b : bad) {
        std::ofstream(folder() / b.name, std::ios::binary) << b.bytes;
    }
    // Holds the start of a real copy under a name that parse refuses, as the name table above
    // shows for this form.
    const fs::path leftover = folder() / ".kinfolio-partial-Ab12Cd";
    std::ofstream(leftover, std::ios::binary) << good_bytes.substr(0, 1000);

    auto listed = at.list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(file_names(*listed), std::vector<std::string>{good});
    for (const auto& b : bad) {
        const auto loaded = at.load(b.name);
        ASSERT_FALSE(loaded.has_value()) << b.name;
        // Loading by name has to fail with the same error kind for each sort of damage, even
        // though the names themselves are valid.
        EXPECT_EQ(loaded.error().kind(), AppError::Kind::BadBackup) << b.name;
    }

    // The good copy and nine more make exactly ten. If even one bad file took a place, a real copy
    // would be pruned and the list below would come up short.
    std::vector<std::string> taken = {good};
    for (int i = 0; i < 9; ++i) {
        taken.push_back(take(at).file_name);
    }
    EXPECT_FALSE(fs::exists(leftover));
    listed = at.list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(file_names(*listed), std::vector<std::string>(taken.rbegin(), taken.rend()));
    // Pruning leaves these in place; only the file under the temporary name is cleared away.
    for (const auto& b : bad) {
        EXPECT_TRUE(fs::exists(folder() / b.name)) << "left alone: " << b.name;
    }
}

// A copy pruning cannot remove stays, listed, and is reported; the copy
// just taken is still taken.
TEST_F(SafetyCopiesTest, AnOldCopyThatCannotBeRemovedIsReported) {
    add_rows("1");
    std::vector<std::string> reported;
    SafetyCopies::Hooks hooks;
    hooks.clock = local_clock(2026, 12, 16, 14, 30, 5);
    // Stands in for the system call that removes a file: it returns -1 and sets errno, whose text
    // has to appear in the report.
    hooks.remove = [](const char*) {
        errno = EPERM;
        return -1;
    };
    // Captures reported by reference, so the vector has to outlive the SafetyCopies object that
    // holds the hook.
    hooks.report = [&](const std::string& line) { reported.push_back(line); };
    const SafetyCopies at(folder(), hooks);
    std::vector<std::string> taken;
    // The first ten takes have nothing to prune. The eleventh tries to remove the first copy,
    // which gives exactly one report.
    for (int i = 0; i < 11; ++i) {
        taken.push_back(take(at).file_name);
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0],
              "无法删除旧的安全副本 " + (folder() / taken[0]).string() + ": " + std::strerror(EPERM));
    auto listed = at.list();
    ASSERT_TRUE(listed.has_value());
    // All eleven are listed, one over the limit, since the failed removal left the file in place.
    EXPECT_EQ(listed->size(), 11u);
    EXPECT_EQ(listed->front().file_name, taken.back());
}

TEST_F(SafetyCopiesTest, AnOlderSchemaCopyLoadsUpToDateAndStaysAsItWas) {
    // A copy as the first schema version wrote it.
    fs::create_directory(folder());
    const fs::path old = folder() / "kinfolio-2025-06-01_080000-before-wipe.db";
    {
        // The inner scope closes this connection before the bytes are read for the later
        // comparison.
        RawConnection raw(old.string());
        raw.exec(schema::kVersion1);
        raw.exec("PRAGMA user_version=1");
        raw.exec("INSERT INTO family_members (id, name, created_at) VALUES ('m-old', '老成员', 't')");
        raw.exec(
            "INSERT INTO vital_signs (id, member_id, date, systolic, notes, created_at) "
            "VALUES ('v-old', 'm-old', '2025-05-01', 130, '旧', 't')");
    }
    const std::string before = contents(old);

    // load takes the bare file name and finds it in its own folder.
    auto loaded = copies().load(old.filename().string());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    const auto rows = (*loaded)->read_backup();
    ASSERT_TRUE(rows.has_value()) << rows.error().display();
    ASSERT_EQ(rows->vital_signs.size(), 1u);
    EXPECT_EQ(rows->vital_signs[0].systolic, 130);
    EXPECT_EQ(rows->vital_signs[0].time, "");       // added by version 2
    EXPECT_EQ(rows->members.at(0).blood_type, "");  // added by version 3
    // The loaded database has the newer fields although the file is unchanged, so the upgrade must
    // not be written back to the copy.
    EXPECT_EQ(contents(old), before);
    EXPECT_EQ(RawConnection(old.string()).integer("PRAGMA user_version"), 1);
}

// Both files have valid names, so the failure has to come from their content: one is not SQLite at
// all, the other has a schema version one above the highest supported.
TEST_F(SafetyCopiesTest, ACopyThatCannotBeLoadedSaysWhich) {
    fs::create_directory(folder());
    const std::string garbage = "kinfolio-2025-06-01_080000-before-wipe.db";
    std::ofstream(folder() / garbage) << std::string(4096, 'x');
    const std::string newer = "kinfolio-2025-06-01_080001-before-wipe.db";
    RawConnection((folder() / newer).string())
        .exec("CREATE TABLE t(x); PRAGMA user_version=" + std::to_string(schema::kCurrentVersion + 1));

    const auto bad = copies().load(garbage);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind(), AppError::Kind::BadBackup);
    // The message has to name the file, so that the user can tell which of several copies is bad.
    EXPECT_NE(bad.error().payload().find(garbage), std::string::npos) << bad.error().payload();

    const auto future = copies().load(newer);
    ASSERT_FALSE(future.has_value());
    EXPECT_NE(future.error().payload().find("更新版本"), std::string::npos) << future.error().payload();
}

// Puts something unsuitable where the folder should be and expects take to fail with
// SafetyCopyFailed, leaving nothing behind there or in the folder a link leads to.
TEST_F(SafetyCopiesTest, AFolderThatCannotTakeTheCopyFailsAndLeavesNoFile) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
        bool needs_non_root;
    };
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const std::vector<Case> cases = {
        {"a file", [](const fs::path& at) { std::ofstream(at) << "x"; }, false},
        {"a link to a folder", [&](const fs::path& at) { fs::create_symlink(elsewhere, at); }, false},
        {"a read-only folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::owner_read | fs::perms::owner_exec);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needs_non_root && ::geteuid() == 0) {
            continue;  // root writes anywhere
        }
        // The index of the case, found by subtracting addresses, gives each its own path:
        // backups-0, backups-1 and so on. This needs c to be a reference into the vector.
        const fs::path at = dir_.path() / ("backups-" + std::to_string(&c - cases.data()));
        c.make(at);
        const auto copy =
            SafetyCopies(at, local_clock(2026, 12, 16, 14, 30, 5)).take(db(), SafetyCopyReason::Wipe);
        ASSERT_FALSE(copy.has_value()) << c.what;
        EXPECT_EQ(copy.error().kind(), AppError::Kind::SafetyCopyFailed) << c.what;
        // Checked after each case; for the link it shows that take did not write through it into
        // the target.
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
        // is_directory follows links, so the second test keeps the linked case out and leaves only
        // the real read-only folder.
        if (fs::is_directory(at) && !fs::is_symlink(at)) {
            EXPECT_TRUE(fs::is_empty(at)) << c.what;
            fs::permissions(at, fs::perms::owner_all);
        }
    }
    // An object built without a folder has nowhere to write, so take has to report failure here
    // too.
    EXPECT_FALSE(SafetyCopies().take(db(), SafetyCopyReason::Wipe).has_value());
}

}  // namespace
}  // namespace kinfolio::testing
