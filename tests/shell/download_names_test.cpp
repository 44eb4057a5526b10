#include "shell/download_names.h"

#include <set>

#include <gtest/gtest.h>

namespace kinfolio::shell {
namespace {

TEST(SafeDownloadNameTest, KeepsOnlyTheLastComponent) {
    EXPECT_EQ(safe_download_name("health_backup_2026-01-02.json"), "health_backup_2026-01-02.json");
    EXPECT_EQ(safe_download_name("../../.bashrc"), ".bashrc");
    EXPECT_EQ(safe_download_name("/etc/passwd"), "passwd");
    EXPECT_EQ(safe_download_name("a\\b.txt"), "b.txt");
    EXPECT_EQ(safe_download_name(""), "download");
    EXPECT_EQ(safe_download_name("dir/"), "download");
    EXPECT_EQ(safe_download_name(".."), "download");
}

TEST(UnusedDownloadPathTest, NumbersBeforeTheExtensionUntilAFreeName) {
    const std::filesystem::path dir = "/home/u/Downloads";
    const struct {
        std::set<std::string> taken;
        std::string name;
        std::string expected;
    } cases[] = {
        {{}, "backup.json", "backup.json"},
        {{"backup.json"}, "backup.json", "backup (1).json"},
        {{"backup.json", "backup (1).json"}, "backup.json", "backup (2).json"},
        {{"backup.json", "backup (2).json"}, "backup.json", "backup (1).json"},
        {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (1).gz"},
        {{"README"}, "README", "README (1)"},
        {{".profile"}, ".profile", ".profile (1)"},
    };
    for (const auto& c : cases) {
        const auto path = unused_download_path(dir, c.name, [&](const std::filesystem::path& p) {
            return c.taken.contains(p.filename().string());
        });
        ASSERT_TRUE(path.has_value()) << c.name;
        EXPECT_EQ(*path, dir / c.expected) << c.name;
    }
}

TEST(UnusedDownloadPathTest, FailsRatherThanOverwriteWhenEveryNameIsTaken) {
    const auto path = unused_download_path("/d", "x.json", [](const std::filesystem::path&) { return true; });
    EXPECT_FALSE(path.has_value());
}

}  // namespace
}  // namespace kinfolio::shell
