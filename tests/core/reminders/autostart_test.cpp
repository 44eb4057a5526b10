/*
 * Switches starting at login on and off in a temporary folder tree and checks both the reported
 * state and the files left behind. The state comes from two layers: system entries, and a user's
 * entry that can add the start or hide a system one. Which file a switch writes or removes
 * therefore depends on whether a system entry counts at that moment. Further tests cover entries
 * whose program is gone, a path that cannot be written and the quoting of the program's path.
 */
#include "reminders/autostart.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace kinfolio::reminders {
namespace {

// A missing file reads as an empty string, so a search for text in it fails, while a check that
// some text is absent would pass.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AutostartTest : public ::testing::Test {
protected:
    // Only builds paths and creates nothing, so repeated calls in one test name the same files.
    // The space in the executable's path makes quoting matter, and with no program folders a bare
    // program name cannot be found.
    AutostartPlaces places() const {
        return {.user_entry = folder.path() / "config/autostart" / kAutostartFileName,
                .system_entries = {folder.path() / "xdg-a/autostart" / kAutostartFileName,
                                   folder.path() / "xdg-b/autostart" / kAutostartFileName},
                .executable = "/opt/my apps/kinfolio",
                .program_folders = {}};
    }
    // Uses the second system place and leaves the first empty, so the lookup has to go on past a
    // missing entry.
    void install_system_entry() const {
        const auto entry = places().system_entries[1];
        std::filesystem::create_directories(entry.parent_path());
        std::ofstream(entry) << autostart_entry("/usr/bin/kinfolio");
    }
    // Each test gets a new fixture object and with it a folder of its own.
    testing::TempDir folder;
};

TEST_F(AutostartTest, WithoutASystemEntryOnWritesTheUsersOwnEntryAndOffRemovesIt) {
    EXPECT_FALSE(starts_at_login(places()));
    ASSERT_TRUE(set_starts_at_login(places(), true));
    EXPECT_TRUE(starts_at_login(places()));
    const std::string entry = read_file(places().user_entry);
    EXPECT_NE(entry.find("Exec=\"/opt/my apps/kinfolio\" --reminders\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Hidden=true"), std::string::npos);

    // There is no system entry to hide, so switching off deletes the user's file instead of
    // marking it hidden.
    ASSERT_TRUE(set_starts_at_login(places(), false));
    EXPECT_FALSE(std::filesystem::exists(places().user_entry));
    EXPECT_FALSE(starts_at_login(places()));
}

TEST_F(AutostartTest, WithTheSystemEntryOffHidesItForThisUserAndOnRemovesTheUsersEntry) {
    install_system_entry();
    EXPECT_TRUE(starts_at_login(places()));
    ASSERT_TRUE(set_starts_at_login(places(), false));
    // The newlines on both sides make sure this is a whole line of its own.
    EXPECT_NE(read_file(places().user_entry).find("\nHidden=true\n"), std::string::npos);
    EXPECT_FALSE(starts_at_login(places()));
    // The system entry stays as installed.
    EXPECT_NE(read_file(places().system_entries[1]).find("--reminders"), std::string::npos);

    // The system entry is enough by itself once the user's file no longer hides it.
    ASSERT_TRUE(set_starts_at_login(places(), true));
    EXPECT_FALSE(std::filesystem::exists(places().user_entry));
    EXPECT_TRUE(starts_at_login(places()));
}

// A system entry counts only while the program its TryExec names is there:
// a removed package's entry stays behind (a conffile) with its program gone.
TEST_F(AutostartTest, ASystemEntryWhoseTryExecProgramIsGoneCountsAsAbsent) {
    const auto bin = folder.path() / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "not-executable") << "#!/bin/sh\n";
    std::ofstream(bin / "kinfolio") << "#!/bin/sh\n";
    std::filesystem::permissions(bin / "kinfolio", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    struct Case {
        std::string try_exec;
        bool counts;
    };
    // A bare name is looked for in the program folders and an absolute path is checked as it
    // stands; both need the right to execute. "bin/kinfolio" is neither, so it does not count
    // although that file exists below the test's folder.
    const Case cases[] = {
        {"kinfolio", true},        {(bin / "kinfolio").string(), true},
        {"kinfolio-gone", false},  {(bin / "gone").string(), false},
        {"not-executable", false}, {"bin/kinfolio", false},
    };
    const auto entry = places().system_entries[0];
    std::filesystem::create_directories(entry.parent_path());
    for (const Case& c : cases) {
        // Opening the stream empties the file, so each case replaces the one before. The last
        // leaves a TryExec that does not resolve, and the steps after the loop depend on that.
        std::ofstream(entry) << autostart_entry("/usr/bin/kinfolio") << "TryExec=" << c.try_exec << "\n";
        AutostartPlaces with_path = places();
        // The first folder does not exist, so the search must carry on to the second.
        with_path.program_folders = {folder.path() / "elsewhere", bin};
        EXPECT_EQ(starts_at_login(with_path), c.counts) << c.try_exec;
    }

    // With the program gone, turning it on writes the user's own entry and
    // turning it off removes that again.
    AutostartPlaces without_program = places();
    ASSERT_TRUE(set_starts_at_login(without_program, true));
    EXPECT_NE(read_file(places().user_entry).find("--reminders"), std::string::npos);
    EXPECT_TRUE(starts_at_login(without_program));
    // The system entry is still on disk but does not count, so the user's file is removed and not
    // turned into a hiding one.
    ASSERT_TRUE(set_starts_at_login(without_program, false));
    EXPECT_FALSE(std::filesystem::exists(places().user_entry));
    EXPECT_FALSE(starts_at_login(without_program));
}

TEST_F(AutostartTest, AnEntryPathThatCannotBeWrittenIsReportedByName) {
    // A plain file in place of a parent folder stops the folders from being created, even for a
    // user whom permissions would not stop.
    std::ofstream(folder.path() / "config") << "a file where the folder should be";
    const auto written = set_starts_at_login(places(), true);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find((folder.path() / "config").string()), std::string::npos)
        << written.error();
    EXPECT_FALSE(starts_at_login(places()));
}

TEST(AutostartEntryTest, QuotesTheProgramPathAsTheDesktopEntryRulesAsk) {
    // The path holds a double quote, a dollar sign, a backquote and a backslash. Each must come
    // out with one backslash before it, inside the quotes around the whole path.
    const std::string entry = autostart_entry("/home/a\"b/$x`y\\z/kinfolio");
    EXPECT_NE(entry.find("Exec=\"/home/a\\\"b/\\$x\\`y\\\\z/kinfolio\" --reminders\n"), std::string::npos)
        << entry;
    // Searching backwards from position 0 can match only there, so this checks how the text
    // begins.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
}

}  // namespace
}  // namespace kinfolio::reminders
