/*
 * Simulates a full disk at startup and checks that the stored data stays readable. A database is
 * created and closed, then opened in both ways while a process-wide limit blocks file growth: the
 * plain open fails, and the fallback yields a read-only Database. The second test covers failures
 * that a read-only attempt could not cure.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

#include "database_fixture.h"

namespace kinfolio::testing {
namespace {

// While alive, no file of this process may grow (RLIMIT_FSIZE 0, with
// SIGXFSZ ignored so a write past the limit fails with EFBIG): to SQLite it
// looks like a disk that is full.
class NoFileMayGrow {
public:
    NoFileMayGrow() {
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_limit_);
        // Only the soft limit drops to zero. Keeping the hard limit lets the destructor raise the
        // soft one again without special rights.
        const rlimit none{0, previous_limit_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileMayGrow() {
        // The limit goes back first, while SIGXFSZ is still ignored. In the reverse order, a write
        // in between could end the process.
        setrlimit(RLIMIT_FSIZE, &previous_limit_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    NoFileMayGrow(const NoFileMayGrow&) = delete;
    NoFileMayGrow& operator=(const NoFileMayGrow&) = delete;

private:
    rlimit previous_limit_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST(ReadOnlyFallbackTest, AFullDiskAtStartStillLetsTheDataBeReadAndBackedUp) {
    TempDir dir;
    const std::string path = dir.file("kinfolio.db");
    {
        auto created = Database::open(path);
        ASSERT_TRUE(created.has_value());
        ASSERT_TRUE((*created)->create_member(make_member("m1", "t", true)).has_value());
        ASSERT_TRUE((*created)->create_vital(make_vital("v1", "m1", "2024-03-01")).has_value());
    }

    // Declared outside the block so that the results outlive the guard, and the limit is already
    // lifted when the checks run.
    std::expected<std::unique_ptr<Database>, OpenError> read_write;
    std::expected<std::unique_ptr<Database>, OpenError> fallback;
    {
        NoFileMayGrow full_disk;
        read_write = Database::open(path);
        fallback = Database::open_with_read_only_fallback(path);
    }

    ASSERT_FALSE(read_write.has_value());
    EXPECT_TRUE(read_write.error().read_only_may_work) << read_write.error().describe();
    ASSERT_TRUE(fallback.has_value()) << fallback.error().describe();
    Database& db = **fallback;
    EXPECT_TRUE(db.read_only());
    const auto rows = db.read_backup();
    ASSERT_TRUE(rows.has_value()) << rows.error().display();
    EXPECT_EQ(rows->members.size(), 1u);
    EXPECT_EQ(rows->vital_signs.size(), 1u);
    // The refusal carries the class's own constant text, not an engine message.
    EXPECT_EQ(db.save_settings({}).error().payload(), Database::kReadOnlyText);
}

TEST(ReadOnlyFallbackTest, FailuresThatReadingCannotHelpAreNotRetried) {
    TempDir dir;
    // A missing folder, and a file that is not a database.
    EXPECT_FALSE(Database::open(dir.file("missing/kinfolio.db")).error().read_only_may_work);
    const std::string garbage = dir.file("garbage.db");
    RawConnection(garbage).exec("SELECT 1");  // creates an empty file
    {
        std::FILE* file = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(std::string(4096, 'x').c_str(), file);
        std::fclose(file);
    }
    const auto opened = Database::open_with_read_only_fallback(garbage);
    ASSERT_FALSE(opened.has_value());
    // The fallback reports the same step and cause that a plain open gives for such a file.
    EXPECT_EQ(opened.error().describe(), "无法设置数据库日志模式: file is not a database");
}

}  // namespace
}  // namespace kinfolio::testing
