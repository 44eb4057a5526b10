#include "db/page_cache_size.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "db/statement_runner.h"
#include "temp_dir.h"

namespace kinfolio::testing {
namespace {

// The cache is the size asked for while the guard lives, then the size it
// had, whether that was set in KiB (negative) or in pages (positive).
TEST(PageCacheSizeTest, HoldsTheSizeAskedForThenSetsBackTheOneBefore) {
    TempDir dir;
    auto connection =
        sqlite::Connection::open(dir.file("cache.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection.has_value()) << connection.error();
    for (const char* before : {"-2000", "500"}) {
        SCOPED_TRACE(before);
        ASSERT_TRUE(connection->execute_batch(std::string("PRAGMA cache_size=") + before).has_value());
        {
            const sqlite::PageCacheSize larger(*connection, 64 * 1024);
            EXPECT_EQ(sqlite::count(*connection, "PRAGMA cache_size"), -64 * 1024);
        }
        EXPECT_EQ(sqlite::count(*connection, "PRAGMA cache_size"), std::stoll(before));
    }
}

}  // namespace
}  // namespace kinfolio::testing
