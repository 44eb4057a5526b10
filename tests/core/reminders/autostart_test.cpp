#include "reminders/autostart.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace kinfolio::reminders {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AutostartTest : public ::testing::Test {
protected:
    AutostartPlaces places() const {
        return {.user_entry = folder.path() / "config/autostart" / kAutostartFileName,
                .system_entries = {folder.path() / "xdg-a/autostart" / kAutostartFileName,
                                   folder.path() / "xdg-b/autostart" / kAutostartFileName},
                .executable = "/opt/my apps/kinfolio"};
    }
    void install_system_entry() const {
        const auto entry = places().system_entries[1];
        std::filesystem::create_directories(entry.parent_path());
        std::ofstream(entry) << autostart_entry("/usr/bin/kinfolio");
    }
    testing::TempDir folder;
};

TEST_F(AutostartTest, WithoutASystemEntryOnWritesTheUsersOwnEntryAndOffRemovesIt) {
    EXPECT_FALSE(starts_at_login(places()));
    ASSERT_TRUE(set_starts_at_login(places(), true));
    EXPECT_TRUE(starts_at_login(places()));
    const std::string entry = read_file(places().user_entry);
    EXPECT_NE(entry.find("Exec=\"/opt/my apps/kinfolio\" --reminders\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Hidden=true"), std::string::npos);

    ASSERT_TRUE(set_starts_at_login(places(), false));
    EXPECT_FALSE(std::filesystem::exists(places().user_entry));
    EXPECT_FALSE(starts_at_login(places()));
}

TEST_F(AutostartTest, WithTheSystemEntryOffHidesItForThisUserAndOnRemovesTheUsersEntry) {
    install_system_entry();
    EXPECT_TRUE(starts_at_login(places()));
    ASSERT_TRUE(set_starts_at_login(places(), false));
    EXPECT_NE(read_file(places().user_entry).find("\nHidden=true\n"), std::string::npos);
    EXPECT_FALSE(starts_at_login(places()));
    // The system entry stays as installed.
    EXPECT_NE(read_file(places().system_entries[1]).find("--reminders"), std::string::npos);

    ASSERT_TRUE(set_starts_at_login(places(), true));
    EXPECT_FALSE(std::filesystem::exists(places().user_entry));
    EXPECT_TRUE(starts_at_login(places()));
}

TEST_F(AutostartTest, AnEntryPathThatCannotBeWrittenIsReportedByName) {
    std::ofstream(folder.path() / "config") << "a file where the folder should be";
    const auto written = set_starts_at_login(places(), true);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find((folder.path() / "config").string()), std::string::npos)
        << written.error();
    EXPECT_FALSE(starts_at_login(places()));
}

TEST(AutostartEntryTest, QuotesTheProgramPathAsTheDesktopEntryRulesAsk) {
    const std::string entry = autostart_entry("/home/a\"b/$x`y\\z/kinfolio");
    EXPECT_NE(entry.find("Exec=\"/home/a\\\"b/\\$x\\`y\\\\z/kinfolio\" --reminders\n"), std::string::npos)
        << entry;
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
}

}  // namespace
}  // namespace kinfolio::reminders
