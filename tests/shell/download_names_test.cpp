/*
 * Checks the two steps that turn a suggested download name into a path: safe_download_name reduces
 * the suggestion to one usable file name, and unused_download_path then looks for a free name in a
 * folder. The second step asks a callback whether a path is taken, so these tests never touch the
 * disk and can stage any set of existing files.
 */
#include "shell/download_names.h"

#include <set>

#include <gtest/gtest.h>

namespace kinfolio::shell {
namespace {

TEST(SafeDownloadNameTest, KeepsOnlyTheLastComponent) {
    EXPECT_EQ(safe_download_name("health_backup_2026-01-02.json"), "health_backup_2026-01-02.json");
    EXPECT_EQ(safe_download_name("../../.bashrc"), ".bashrc");
    EXPECT_EQ(safe_download_name("/etc/passwd"), "passwd");
    // A backslash separates components just as a slash does. Where nothing usable follows the last
    // separator, or the name is "..", the result is "download".
    EXPECT_EQ(safe_download_name("a\\b.txt"), "b.txt");
    EXPECT_EQ(safe_download_name(""), "download");
    EXPECT_EQ(safe_download_name("dir/"), "download");
    EXPECT_EQ(safe_download_name(".."), "download");
}

TEST(SafeDownloadNameTest, ShortensANameTheFileSystemWouldRefuse) {
    // 100 three-byte characters: 300 bytes before ".json".
    std::string chinese;
    for (int i = 0; i < 100; ++i)
        chinese += "健";
    const struct {
        std::string suggested;
        std::string expected_end;
    } cases[] = {
        {chinese + ".json", ".json"},
        {std::string(400, 'a') + ".csv", ".csv"},
        {std::string(300, 'b'), "b"},
        {"x." + std::string(300, 'e'), "e"},  // an over-long "extension" is cut like a stem
    };
    for (const auto& c : cases) {
        const std::string name = safe_download_name(c.suggested);
        EXPECT_LE(name.size(), kMaxDownloadNameBytes) << c.suggested;
        // Cutting at a character boundary can cost a few bytes below the limit, so the result may
        // fall up to three bytes short of it.
        EXPECT_GT(name.size(), kMaxDownloadNameBytes - 4) << "shortened no more than needed";
        EXPECT_TRUE(name.ends_with(c.expected_end)) << name;
        EXPECT_EQ(c.suggested.substr(0, 2), name.substr(0, 2));
    }
    // The cut never splits a character: what is left of the stem is whole.
    const std::string name = safe_download_name(chinese + ".json");
    // The 5 is the length of ".json"; the rest must be a multiple of 3 because each "健" takes
    // three bytes in UTF-8.
    EXPECT_EQ((name.size() - 5) % 3, 0u) << name;
    // With every number free, a long name finds its file at once.
    int checks = 0;
    // The callback answers true for taken: the first candidate is refused and the second accepted,
    // hence two checks. The number added to the name must still leave it within 255 bytes.
    const auto path =
        unused_download_path("/d", name, [&](const std::filesystem::path&) { return ++checks < 2; });
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(checks, 2);
    EXPECT_LE(path->filename().string().size(), 255u);
}

TEST(UnusedDownloadPathTest, NumbersBeforeTheExtensionUntilAFreeName) {
    const std::filesystem::path dir = "/home/u/Downloads";
    // The lowest free number wins, even when a higher one is taken. Only the last suffix counts as
    // the extension, and the leading dot of ".profile" does not start one.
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
    // With a callback that never reports a free name, the search has to give up by itself and
    // return nullopt.
    const auto path = unused_download_path("/d", "x.json", [](const std::filesystem::path&) { return true; });
    EXPECT_FALSE(path.has_value());
}

}  // namespace
}  // namespace kinfolio::shell
