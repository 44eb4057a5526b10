/*
 * Fills a database with texts that all carry one marker, wipes it, and searches the raw bytes of
 * its files for that marker. The search before the wipe shows that the marker is really there to
 * be found, without which the later absence would prove nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "database_fixture.h"

namespace kinfolio::testing {
namespace {

// Reads in binary mode so that no byte is translated; a file that cannot be opened gives an empty
// string.
std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// After an acknowledged wipe, with the database still open (the app keeps
// running), none of the wiped texts may be found in kinfolio.db, its WAL or
// its shared-memory file.
TEST_F(DatabaseTest, NothingWipedCanBeReadFromTheFilesAfterTheWipe) {
    const std::string secret = "秘密MARK";
    ASSERT_TRUE(db().save_master_key({"SALT-MARK", "VERIFIER-MARK", "KEY-MARK"}).has_value());
    // Eight members with 15 vitals and 15 records each make 240 padded rows, enough to spread the
    // marker over many database pages.
    for (int m = 0; m < 8; ++m) {
        FamilyMember member = make_member("member-MARK-" + std::to_string(m), "t", m == 0);
        member.name = secret + " 成员 " + std::to_string(m);
        ASSERT_TRUE(db().create_member(member).has_value());
        for (int i = 0; i < 15; ++i) {
            VitalSign vital =
                make_vital("v-" + std::to_string(m) + "-" + std::to_string(i), member.id, "2024-03-01");
            vital.notes = secret + std::string(200, 'n');
            ASSERT_TRUE(db().create_vital(vital).has_value());
            MedicalRecord record = make_record("r-" + std::to_string(m) + "-" + std::to_string(i), member.id,
                                               "allergy", "2024-03-01");
            record.content = secret + std::string(300, 'c');
            ASSERT_TRUE(db().create_record(record).has_value());
        }
    }
    ASSERT_TRUE(db().save_settings({30, "member-MARK-0"}).has_value());
    ASSERT_NE(file_bytes(path_ + "-wal").find("MARK"), std::string::npos);  // the fixture reaches the WAL

    ASSERT_TRUE(db().wipe_all().has_value());

    for (const std::string& file : {path_, path_ + "-wal", path_ + "-shm"}) {
        if (!std::filesystem::exists(file)) {
            continue;
        }
        const std::string bytes = file_bytes(file);
        EXPECT_EQ(bytes.find("MARK"), std::string::npos) << file << " still holds wiped data";
    }
    // The size query throws if the file is gone, so the WAL must still exist and be truncated to
    // nothing.
    EXPECT_EQ(std::filesystem::file_size(path_ + "-wal"), 0u);
    // The same connection must keep working after the wipe.
    EXPECT_TRUE(db().get_all_members()->empty());
    EXPECT_EQ(db().has_master_password(), false);
}

}  // namespace
}  // namespace kinfolio::testing
