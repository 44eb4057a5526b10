#include <sqlite3.h>

#include <gtest/gtest.h>

#include "db/family_writes.h"
#include "temp_dir.h"

namespace kinfolio::testing {
namespace {

// A read that fails is an error, never an answer: a merge that took a failed
// lookup of the default member for "there is none" would leave two default
// members behind.
TEST(FamilyWritesTest, AFailedReadIsAnErrorNotAnEmptyAnswer) {
    TempDir dir;
    auto connection =
        sqlite::Connection::open(dir.file("empty.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection.has_value()) << connection.error();
    FamilyWrites tables(*connection);  // on a file without the family tables

    const auto default_member = tables.default_member();
    ASSERT_FALSE(default_member.has_value());
    EXPECT_EQ(default_member.error().kind(), AppError::Kind::Storage);
    EXPECT_NE(default_member.error().display().find("family_members"), std::string::npos)
        << default_member.error().display();

    const auto stamps = tables.stored_stamps();
    ASSERT_FALSE(stamps.has_value());
    EXPECT_EQ(stamps.error().kind(), AppError::Kind::Storage);
}

}  // namespace
}  // namespace kinfolio::testing
