#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/data_directory.h"
#include "app/setup.h"
#include "temp_dir.h"

namespace kinfolio::app {
namespace {

constexpr std::string_view kId = "org.example.Test";

TEST(ResolveDataDirectoryTest, FollowsTheXdgConvention) {
    const struct {
        HomeSources sources;
        std::string expected;  // empty: no home
    } cases[] = {
        {{"/data", "/home/u", "/home/p"}, "/data/org.example.Test"},
        {{std::nullopt, "/home/u", "/home/p"}, "/home/u/.local/share/org.example.Test"},
        {{"", "/home/u", "/home/p"}, "/home/u/.local/share/org.example.Test"},
        {{"relative/data", "/home/u", std::nullopt}, "/home/u/.local/share/org.example.Test"},
        {{std::nullopt, std::nullopt, "/home/p"}, "/home/p/.local/share/org.example.Test"},
        {{std::nullopt, "", "/home/p"}, "/home/p/.local/share/org.example.Test"},
        {{std::nullopt, "relative", "/home/p"}, "/home/p/.local/share/org.example.Test"},
        {{std::nullopt, std::nullopt, std::nullopt}, ""},
        {{std::nullopt, "", ""}, ""},
    };
    for (const auto& c : cases) {
        const auto resolved = resolve_data_directory(c.sources, kId);
        if (c.expected.empty()) {
            ASSERT_FALSE(resolved.has_value());
            EXPECT_EQ(resolved.error(), "无法获取应用数据目录");
        } else {
            ASSERT_TRUE(resolved.has_value()) << c.expected;
            EXPECT_EQ(resolved->string(), c.expected);
        }
    }
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(OpenAppStateTest, CreatesAnOwnerOnlyDataDirectoryAndTheDatabaseLocked) {
    testing::TempDir temp;
    const HomeSources sources{std::nullopt, temp.path().string(), std::nullopt};
    auto state = open_app_state(sources, kId);
    ASSERT_TRUE(state.has_value()) << state.error();
    EXPECT_FALSE((*state)->lock_state.is_unlocked());
    EXPECT_FALSE((*state)->database->has_master_password());

    const auto dir = temp.path() / ".local/share" / kId;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "kinfolio.db"));
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(dir.parent_path().c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0077, 0u) << "parents keep the usual mode";
}

TEST(OpenAppStateTest, LeavesAnExistingDirectoryModeAlone) {
    testing::TempDir temp;
    const auto dir = temp.path() / kId;
    std::filesystem::create_directory(dir);
    ::chmod(dir.c_str(), 0750);
    auto state = open_app_state({temp.path().string(), std::nullopt, std::nullopt}, kId);
    ASSERT_TRUE(state.has_value()) << state.error();
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST(OpenAppStateTest, StopsWithTheFailureAndLeavesFilesInTheWayUntouched) {
    testing::TempDir temp;
    // A data directory whose parent is a regular file cannot be created.
    const auto blocker = temp.path() / "blocker";
    const std::string blocker_bytes("keep these bytes\0\x01\x02", 19);
    write_all(blocker, blocker_bytes);
    auto blocked = open_app_state({blocker.string(), std::nullopt, std::nullopt}, kId);
    ASSERT_FALSE(blocked.has_value());
    EXPECT_TRUE(blocked.error().starts_with("无法打开数据库: ")) << blocked.error();
    EXPECT_EQ(read_all(blocker), blocker_bytes);

    // A file that is not a database.
    const auto dir = temp.path() / "data" / kId;
    std::filesystem::create_directories(dir);
    std::string garbage(8192, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);
    write_all(dir / "kinfolio.db", garbage);
    auto corrupt = open_app_state({(temp.path() / "data").string(), std::nullopt, std::nullopt}, kId);
    ASSERT_FALSE(corrupt.has_value());
    EXPECT_TRUE(corrupt.error().ends_with(": file is not a database")) << corrupt.error();
    EXPECT_EQ(read_all(dir / "kinfolio.db"), garbage);

    auto homeless = open_app_state({}, kId);
    ASSERT_FALSE(homeless.has_value());
    EXPECT_EQ(homeless.error(), "无法获取应用数据目录");
}

}  // namespace
}  // namespace kinfolio::app
