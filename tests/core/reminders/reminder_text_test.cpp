/*
 * Checks the wording of dose notifications, for one dose that is due and for several that were
 * missed. Both are built with and without medicine names, to show that hiding them removes the
 * medicine and the amount but keeps the member.
 */
#include "reminders/reminder_text.h"

#include <gtest/gtest.h>

namespace kinfolio::reminders {
namespace {

// `due` is left at its zero value: the 08:30 in the expected texts comes from scheduled_at.
DueDose nifedipine() {
    return DueDose{.medication_id = "p1",
                   .scheduled_at = "2027-01-02T08:30",
                   .due = {},
                   .member_name = "李国强",
                   .medicine_name = "硝苯地平",
                   .dose = "5 mg"};
}

TEST(ReminderTextTest, ADoseReminderNamesTheMedicineOnlyWhenAllowed) {
    const NotificationText shown = dose_reminder(nifedipine(), true);
    EXPECT_EQ(shown.summary, "李国强 的用药时间到了");
    EXPECT_EQ(shown.body, "硝苯地平 5 mg（08:30）");

    const NotificationText hidden = dose_reminder(nifedipine(), false);
    EXPECT_EQ(hidden.summary, "李国强 的用药时间到了");
    EXPECT_EQ(hidden.body, "");

    using Actions = std::vector<std::pair<std::string, std::string>>;
    // Hiding the name must not change the actions or their order.
    const Actions expected = {{"taken", "已服用"}, {"snooze", "稍后 10 分钟"}, {"skip", "跳过"}};
    EXPECT_EQ(shown.actions, expected);
    EXPECT_EQ(hidden.actions, expected);
}

TEST(ReminderTextTest, MissedDosesAreOneNoticeWithALinePerDose) {
    DueDose evening = nifedipine();
    evening.scheduled_at = "2027-01-02T20:00";
    evening.member_name = "王秀英";
    evening.medicine_name = "二甲双胍";
    // With no amount given, the line must end at the medicine name, without a trailing space.
    evening.dose = "";

    const NotificationText shown = missed_doses({nifedipine(), evening}, true);
    EXPECT_EQ(shown.summary, "有 2 次用药错过了提醒");
    EXPECT_EQ(shown.body, "08:30 李国强 硝苯地平 5 mg\n20:00 王秀英 二甲双胍");
    EXPECT_TRUE(shown.actions.empty());

    const NotificationText hidden = missed_doses({nifedipine(), evening}, false);
    EXPECT_EQ(hidden.body, "08:30 李国强\n20:00 王秀英");
}

}  // namespace
}  // namespace kinfolio::reminders
