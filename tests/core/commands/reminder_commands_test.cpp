/*
 * Drives the reminder commands through the fixture's ok and error helpers: switching background
 * reminders on creates the user's autostart entry, switching them off removes it, and the status
 * reports that entry together with the session's notification service. SetUp puts the autostart
 * entry paths under the fixture's directory, so the switch is exercised on files there.
 */
#include <filesystem>
#include <fstream>

#include "command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

class ReminderCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        state_->autostart = {
            .user_entry = dir_.path() / "config/autostart/org.kinfolio.Mendora.Reminders.desktop",
            .system_entries = {dir_.path() / "xdg/autostart/org.kinfolio.Mendora.Reminders.desktop"},
            .executable = "/usr/bin/kinfolio",
            .program_folders = {}};
        set_up_password();
    }
};

TEST_F(ReminderCommandsTest, TheSwitchWritesAndRemovesTheUsersEntryAndTheStatusSaysSo) {
    EXPECT_EQ(ok("get_reminder_status"), json({{"starts_at_login", false}, {"notification_service", false}}));
    EXPECT_EQ(ok("set_background_reminders", {{"enabled", true}}),
              json({{"starts_at_login", true}, {"notification_service", false}}));
    EXPECT_TRUE(std::filesystem::exists(state_->autostart.user_entry));
    EXPECT_EQ(ok("set_background_reminders", {{"enabled", false}}),
              json({{"starts_at_login", false}, {"notification_service", false}}));
    EXPECT_FALSE(std::filesystem::exists(state_->autostart.user_entry));
}

TEST_F(ReminderCommandsTest, TheStatusAsksTheSessionForANotificationServiceEachTime) {
    bool service = true;
    // The lambda holds service by reference, so the assignment below changes what the next status
    // call is told; a remembered first answer would fail the second check.
    state_->notification_service = [&service] { return service; };
    EXPECT_EQ(ok("get_reminder_status")["notification_service"], true);
    service = false;
    EXPECT_EQ(ok("get_reminder_status")["notification_service"], false);
}

TEST_F(ReminderCommandsTest, AnEntryThatCannotBeWrittenIsRefusedWithItsFolder) {
    // A plain file takes the place of the folder that has to hold autostart, so the entry cannot
    // be created. The temporary stream is closed at the end of this statement, before the command
    // runs.
    std::ofstream(dir_.path() / "config") << "not a folder";
    const std::string refused = error("set_background_reminders", {{"enabled", true}});
    EXPECT_EQ(refused.rfind("无法更改桌面设置: ", 0), 0u) << refused;
    EXPECT_NE(refused.find((dir_.path() / "config").string()), std::string::npos) << refused;
    EXPECT_EQ(error("set_background_reminders", {{"enabled", "yes"}}),
              "命令 set_background_reminders 的参数 enabled 有误: 应为 true 或 false，收到的是文本");
}

}  // namespace
}  // namespace kinfolio::testing
