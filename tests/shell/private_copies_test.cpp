/*
 * Exercises PrivateCopies on real temporary directories, checking permissions, placement and
 * clean-up on disk. A copy is expected at directory()/subdirectory/name, which lets two copies
 * share a file name. The first test lets the object go out of scope and then checks that the paths
 * it noted are gone; the others cover awkward names and an unusable parent.
 */
#include "shell/private_copies.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace kinfolio::shell {
namespace {

// lstat looks at the entry itself, so a symlink would not report its target's mode. The mask 07777
// keeps the setuid, setgid and sticky bits, so a match with 0700 rules those out too.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PrivateCopiesTest, CopiesAreOwnerOnlyInsideTheirOwnDirectoryAndGoneWhenTheAppEnds) {
    testing::TempDir parent;
    std::string directory;
    std::string report;
    {
        // A permissive file-creation mask must not widen the copies.
        const mode_t before = umask(0);
        PrivateCopies copies(parent.path().string());
        // The length 10 counts eight characters, the NUL and the x; without it the string would
        // end at the NUL.
        auto first = copies.write("体检报告.pdf", std::string("%PDF-1.7\0x", 10));
        auto second = copies.write("体检报告.pdf", "other");
        // Restored before the first ASSERT, which returns from the test on failure and would leave
        // the process-wide mask at 0.
        umask(before);
        ASSERT_TRUE(first.has_value()) << first.error();
        ASSERT_TRUE(second.has_value()) << second.error();
        directory = copies.directory();
        report = *first;
        EXPECT_EQ(std::filesystem::path(directory).parent_path(), parent.path());
        EXPECT_EQ(mode_of(directory), 0700);
        EXPECT_EQ(mode_of(std::filesystem::path(*first).parent_path()), 0700);
        EXPECT_EQ(mode_of(*first), 0600);
        EXPECT_EQ(mode_of(*second), 0600);
        EXPECT_NE(*first, *second);
        EXPECT_EQ(std::filesystem::path(*first).filename(), "体检报告.pdf");
        EXPECT_EQ(contents(*first), std::string("%PDF-1.7\0x", 10));
        EXPECT_EQ(contents(*second), "other");
    }
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST(PrivateCopiesTest, ANameThatIsAPathOrHiddenStaysOneVisibleFileInsideTheDirectory) {
    testing::TempDir parent;
    PrivateCopies copies(parent.path().string());
    for (const std::string name : {"../../escape.pdf", "/etc/passwd", ".bashrc", "a/b\\c.jpg", ""}) {
        const auto path = copies.write(name, "x");
        ASSERT_TRUE(path.has_value()) << name << ": " << path.error();
        const std::filesystem::path written(*path);
        // parent_path works on the text alone, so a "../" kept from the name would make this
        // comparison fail.
        EXPECT_EQ(written.parent_path().parent_path(), std::filesystem::path(copies.directory())) << name;
        EXPECT_FALSE(written.filename().string().starts_with('.')) << name;
    }
}

TEST(PrivateCopiesTest, WithoutAParentDirectoryNothingIsWritten) {
    PrivateCopies copies("");
    EXPECT_FALSE(copies.write("a.pdf", "x").has_value());
    testing::TempDir parent;
    PrivateCopies missing(parent.file("not-there"));
    EXPECT_FALSE(missing.write("a.pdf", "x").has_value());
    EXPECT_EQ(missing.directory(), "");
}

}  // namespace
}  // namespace kinfolio::shell
