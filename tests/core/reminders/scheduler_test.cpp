#include "reminders/scheduler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinfolio::reminders {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// A fixed origin: every instant in these tests is an offset from it.
const Clock::time_point kStart = Clock::time_point{} + hours(24 * 20000);

DueDose dose_at(const std::string& id, Clock::time_point due) {
    return DueDose{.medication_id = id,
                   .scheduled_at = "t" + id,
                   .due = due,
                   .member_name = "李国强",
                   .medicine_name = "硝苯地平",
                   .dose = "5 mg"};
}

// "Notify:a" / "Missed:b" for each event, in order.
std::vector<std::string> names(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& event : events)
        out.push_back((event.kind == EventKind::Notify ? "Notify:" : "Missed:") + event.dose.medication_id);
    return out;
}

using Names = std::vector<std::string>;

TEST(SchedulerTest, NotifiesEachDoseOnceWhenItsTimeComesAndWaitsUntilThen) {
    Scheduler scheduler(kStart);
    const std::vector<DueDose> doses = {dose_at("a", kStart + seconds(20)),
                                        dose_at("b", kStart + minutes(5))};

    EXPECT_EQ(names(scheduler.check(kStart, doses)), Names{});
    EXPECT_EQ(scheduler.next_check(kStart, doses), kStart + seconds(20));
    EXPECT_EQ(names(scheduler.check(kStart + seconds(20), doses)), Names{"Notify:a"});
    // Nothing within the longest wait: the next check comes at its end.
    EXPECT_EQ(scheduler.next_check(kStart + minutes(1), doses),
              kStart + minutes(1) + Scheduler::kLongestWait);
    EXPECT_EQ(scheduler.next_check(kStart + minutes(4) + seconds(50), doses), kStart + minutes(5));
    EXPECT_EQ(names(scheduler.check(kStart + minutes(2), doses)), Names{});
    EXPECT_EQ(names(scheduler.check(kStart + minutes(5) + seconds(3), doses)), Names{"Notify:b"});
    EXPECT_EQ(names(scheduler.check(kStart + minutes(6), doses)), Names{});
}

TEST(SchedulerTest, AtStartRemindsOfARecentDoseAndSaysNothingOfOlderOnes) {
    Scheduler scheduler(kStart);
    const std::vector<DueDose> doses = {dose_at("old", kStart - Scheduler::kOnTime - minutes(1)),
                                        dose_at("recent", kStart - minutes(3))};
    EXPECT_EQ(names(scheduler.check(kStart, doses)), Names{"Notify:recent"});
}

// The clock jumps from one check to the next: a sleep (or a clock set
// forward) makes every dose it skipped over missed once, except one still
// within kOnTime, which is notified; a clock set back reports nothing twice.
struct JumpCase {
    const char* name;
    minutes jump;
    Names first;
    Names after_next_check;
};

class SchedulerJumpTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(SchedulerJumpTest, ReportsEachDoseOnceAcrossTheJump) {
    const JumpCase& jump = GetParam();
    Scheduler scheduler(kStart);
    // Doses at +10 min, +60 min and +120 min; the first is reported before the jump.
    const std::vector<DueDose> doses = {dose_at("a", kStart + minutes(10)),
                                        dose_at("b", kStart + minutes(60)),
                                        dose_at("c", kStart + minutes(120))};
    ASSERT_EQ(names(scheduler.check(kStart + minutes(10), doses)), Names{"Notify:a"});
    const Clock::time_point after = kStart + minutes(10) + jump.jump;
    EXPECT_EQ(names(scheduler.check(after, doses)), jump.first);
    EXPECT_EQ(names(scheduler.check(after + seconds(30), doses)), jump.after_next_check);
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, SchedulerJumpTest,
    ::testing::Values(
        // Woken at +125 min: b passed long ago, c 5 minutes ago.
        JumpCase{"SleepPastTwoDoses", minutes(115), Names{"Missed:b", "Notify:c"}, Names{}},
        // Woken at +200 min: both passed more than kOnTime ago; one notice each, never again.
        JumpCase{"LongSleep", minutes(190), Names{"Missed:b", "Missed:c"}, Names{}},
        // Set back an hour from +10 to -50 min: a is not notified again, later doses still wait.
        JumpCase{"ClockSetBack", -minutes(60), Names{}, Names{}},
        // Just after a, a short step forward lands within kOnTime of b.
        JumpCase{"SmallStepForward", minutes(55), Names{"Notify:b"}, Names{}}),
    [](const ::testing::TestParamInfo<JumpCase>& info) { return info.param.name; });

TEST(SchedulerTest, ADoseAheadOfAClockSetBackIsNotifiedWhenItsTimeComesAgain) {
    Scheduler scheduler(kStart);
    const std::vector<DueDose> doses = {dose_at("b", kStart + minutes(60))};
    ASSERT_EQ(names(scheduler.check(kStart + minutes(30), doses)), Names{});
    // Back to -30 min, then forward in normal steps to b's time.
    ASSERT_EQ(names(scheduler.check(kStart - minutes(30), doses)), Names{});
    EXPECT_EQ(scheduler.next_check(kStart - minutes(30), doses),
              kStart - minutes(30) + Scheduler::kLongestWait);
    EXPECT_EQ(names(scheduler.check(kStart + minutes(60), doses)), Names{"Notify:b"});
}

TEST(SchedulerTest, ATimeZoneChangeThatMovesADoseIntoThePastReportsItMissedOnce) {
    // The same local 09:00 dose: before the change due in 30 minutes, after
    // it (the source recomputes its instant) due two hours ago.
    Scheduler scheduler(kStart);
    ASSERT_EQ(names(scheduler.check(kStart, {dose_at("a", kStart + minutes(30))})), Names{});
    const std::vector<DueDose> moved = {dose_at("a", kStart - hours(2))};
    EXPECT_EQ(names(scheduler.check(kStart + seconds(30), moved)), Names{"Missed:a"});
    EXPECT_EQ(names(scheduler.check(kStart + minutes(1), moved)), Names{});
    // A dose the change moved to within kOnTime before now is notified.
    ASSERT_EQ(names(scheduler.check(kStart + minutes(2), {dose_at("b", kStart + minutes(40))})), Names{});
    EXPECT_EQ(names(scheduler.check(kStart + minutes(3), {dose_at("b", kStart - minutes(1))})),
              Names{"Notify:b"});
}

TEST(SchedulerTest, SnoozeShowsTheDoseAgainTenMinutesLaterOnly) {
    Scheduler scheduler(kStart);
    const std::vector<DueDose> doses = {dose_at("a", kStart)};
    ASSERT_EQ(names(scheduler.check(kStart, doses)), Names{"Notify:a"});
    scheduler.snooze(doses[0], kStart + minutes(1));
    EXPECT_EQ(scheduler.next_check(kStart + minutes(2), doses),
              kStart + minutes(2) + Scheduler::kLongestWait);
    EXPECT_EQ(names(scheduler.check(kStart + minutes(10), doses)), Names{});
    EXPECT_EQ(scheduler.next_check(kStart + minutes(10) + seconds(45), doses), kStart + minutes(11));
    EXPECT_EQ(names(scheduler.check(kStart + minutes(11), doses)), Names{"Notify:a"});
    EXPECT_EQ(names(scheduler.check(kStart + minutes(30), doses)), Names{});
}

TEST(SchedulerTest, ASnoozeEndSleptThroughIsMissedAndARestartDropsSnoozesAndThePast) {
    {
        Scheduler scheduler(kStart);
        const std::vector<DueDose> doses = {dose_at("a", kStart)};
        ASSERT_EQ(names(scheduler.check(kStart, doses)), Names{"Notify:a"});
        scheduler.snooze(doses[0], kStart);
        EXPECT_EQ(names(scheduler.check(kStart + hours(2), doses)), Names{"Missed:a"});
    }
    Scheduler scheduler(kStart);
    const std::vector<DueDose> doses = {dose_at("a", kStart), dose_at("b", kStart + minutes(20))};
    ASSERT_EQ(names(scheduler.check(kStart, doses)), Names{"Notify:a"});
    scheduler.snooze(doses[0], kStart);
    // Another process owned reminders from +1 to +25 min.
    scheduler.restart(kStart + minutes(25));
    EXPECT_EQ(names(scheduler.check(kStart + minutes(26), doses)), Names{});
    EXPECT_EQ(names(scheduler.check(kStart + hours(1), doses)), Names{});
}

TEST(SchedulerTest, ADoseRecordedElsewhereIsNoLongerGivenAndSoNotReminded) {
    Scheduler scheduler(kStart);
    std::vector<DueDose> doses = {dose_at("a", kStart + minutes(1)), dose_at("b", kStart + minutes(1))};
    doses.erase(doses.begin());  // "a" was taken in the window before its time
    EXPECT_EQ(names(scheduler.check(kStart + minutes(1), doses)), Names{"Notify:b"});
}

}  // namespace
}  // namespace kinfolio::reminders
