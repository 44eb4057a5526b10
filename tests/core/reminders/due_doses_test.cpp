/*
 * Stores medication plans in a real database file and checks which doses are due around one fixed
 * moment. Plans go in through the database, due_doses works out the doses from them, and recording
 * a dose writes it back so that the next call leaves it out. A table of plan changes covers the
 * schedule rules one by one. The other tests follow the order across members, what is stored for a
 * recorded dose and what happens when the plan changed after its reminder.
 */
#include "reminders/due_doses.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/dose_schedule.h"
#include "temp_dir.h"

namespace kinfolio::reminders {
namespace {

// Saturday 2027-01-02, 12:00 local time.
const Clock::time_point kNow = doses::instant_of("2027-01-02T12:00");

// The base that tests alter: two doses a day, begun a month before kNow and with no stop date, so
// by itself it is due on every day looked at.
Medication plan(const std::string& id, const std::string& member_id) {
    Medication medication;
    medication.id = id;
    medication.member_id = member_id;
    medication.name = "药" + id;
    medication.dose = "1 片";
    medication.times = {"08:00", "20:00"};
    medication.start_date = "2026-12-01";
    medication.created_at = "2026-12-01T00:00:00.000Z";
    medication.updated_at = medication.created_at;
    return medication;
}

class DueDosesTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so tests can use database_ without
    // checking it.
    void SetUp() override {
        auto opened = Database::open(folder_.file("kinfolio.db"));
        ASSERT_TRUE(opened) << opened.error().describe();
        database_ = std::move(*opened);
        // The plans refer to these ids, and the names given here are the ones expected back with
        // each due dose.
        ASSERT_TRUE(database_->create_member({"m1", "李国强", "male", "", "parent", true, "t"}));
        ASSERT_TRUE(database_->create_member({"m2", "王秀英", "female", "", "parent", false, "t"}));
    }

    // "<plan id> <scheduled_at>" of each due dose, in order.
    std::vector<std::string> due() const {
        // An ASSERT cannot be used in a function that returns a value, so a failure is noted here
        // and the loop goes over an empty list.
        auto doses = due_doses(*database_, kNow);
        EXPECT_TRUE(doses) << (doses ? "" : doses.error().display());
        std::vector<std::string> out;
        for (const DueDose& dose : doses.value_or(std::vector<DueDose>{})) {
            // The instant and the local time text describe the same moment and must not drift
            // apart.
            EXPECT_EQ(dose.due, doses::instant_of(dose.scheduled_at)) << dose.key();
            out.push_back(dose.medication_id + " " + dose.scheduled_at);
        }
        return out;
    }

    // Declared before the database so that it is destroyed after it: members go in reverse order,
    // and the database closes while its folder object still exists.
    testing::TempDir folder_;
    std::unique_ptr<Database> database_;
};

struct ScheduleCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(Medication&);
    std::vector<std::string> due;
};

class DueDosesScheduleTest : public DueDosesTest, public ::testing::WithParamInterface<ScheduleCase> {};

// Each case changes the base plan before it is stored, so the rule under test also has to survive
// the trip through the database.
TEST_P(DueDosesScheduleTest, GivesThePlansDosesFromYesterdayToTomorrow) {
    Medication medication = plan("p", "m1");
    GetParam().change(medication);
    ASSERT_TRUE(database_->create_medication(medication));
    EXPECT_EQ(due(), GetParam().due);
}

// The unchanged plan shows the window: three whole days with two doses each make six. It goes by
// calendar day, not by hours from 12:00, so yesterday's 08:00 and tomorrow's 20:00 are both in.
// The function at the end names the tests after the cases, so those names must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Plans, DueDosesScheduleTest,
    ::testing::Values(
        ScheduleCase{"Daily",
                     [](Medication&) {},
                     {"p 2027-01-01T08:00", "p 2027-01-01T20:00", "p 2027-01-02T08:00", "p 2027-01-02T20:00",
                      "p 2027-01-03T08:00", "p 2027-01-03T20:00"}},
        // From 2026-12-01 (day 0) every third day: 2027-01-03 is day 33; the 1st and 2nd are not.
        ScheduleCase{"EveryThirdDay",
                     [](Medication& m) { m.every_days = 3; },
                     {"p 2027-01-03T08:00", "p 2027-01-03T20:00"}},
        // Saturday only (2027-01-02).
        ScheduleCase{"OnSaturdays",
                     [](Medication& m) {
                         // Friday and Sunday are in the window too and have to drop out.
                         m.weekdays = {6};
                         m.times = {"09:30"};
                     },
                     {"p 2027-01-02T09:30"}},
        ScheduleCase{"StartsTomorrow",
                     [](Medication& m) {
                         // The start date is itself a day of taking; today and yesterday lie
                         // before it.
                         m.start_date = "2027-01-03";
                         m.times = {"07:00"};
                     },
                     {"p 2027-01-03T07:00"}},
        // The stop date is the first day no longer taken.
        ScheduleCase{"StoppedToday",
                     [](Medication& m) {
                         // Of the three days only yesterday is left.
                         m.stop_date = "2027-01-02";
                         m.times = {"07:00"};
                     },
                     {"p 2027-01-01T07:00"}},
        ScheduleCase{"RemindersOff", [](Medication& m) { m.reminders = false; }, {}},
        ScheduleCase{"AsNeeded",
                     [](Medication& m) {
                         m.as_needed = true;
                         m.times = {};
                     },
                     {}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

TEST_F(DueDosesTest, EveryMembersPlansComeInTimeOrderWithTheirNamesAndRecordedDosesDoNot) {
    Medication morning = plan("a", "m1");
    // Starting on the 2nd and stopping on the 3rd leaves today as the only day, for this plan and
    // the next.
    morning.times = {"08:00"};
    morning.start_date = "2027-01-02";
    morning.stop_date = "2027-01-03";
    Medication noon = plan("b", "m2");
    // Given out of order on purpose: the result must be sorted by time across both plans, with the
    // other member's 08:00 in between. 12:05 is still ahead of kNow and is listed all the same.
    noon.times = {"12:05", "07:00"};
    noon.start_date = "2027-01-02";
    noon.stop_date = "2027-01-03";
    ASSERT_TRUE(database_->create_medication(morning));
    ASSERT_TRUE(database_->create_medication(noon));
    EXPECT_EQ(due(),
              (std::vector<std::string>{"b 2027-01-02T07:00", "a 2027-01-02T08:00", "b 2027-01-02T12:05"}));

    // Follows the order just checked: 0 is b at 07:00, 1 is a at 08:00 and 2 is b at 12:05.
    auto doses = due_doses(*database_, kNow).value();
    EXPECT_EQ(doses[0].member_name, "王秀英");
    EXPECT_EQ(doses[1].member_name, "李国强");
    EXPECT_EQ(doses[1].medicine_name, "药a");
    EXPECT_EQ(doses[1].dose, "1 片");

    ASSERT_TRUE(record_reminded_dose(*database_, doses[1], "taken", kNow));
    // A skipped dose counts as recorded just like a taken one, so both leave the list.
    ASSERT_TRUE(record_reminded_dose(*database_, doses[0], "skipped", kNow));
    EXPECT_EQ(due(), (std::vector<std::string>{"b 2027-01-02T12:05"}));
    const auto recorded = database_->get_doses_of_member("m1").value();
    ASSERT_EQ(recorded.size(), 1u);
    // The id is made of the plan's id and the scheduled time, which ties the record to one dose of
    // one plan.
    EXPECT_EQ(recorded[0].id, "a@2027-01-02T08:00");
    EXPECT_EQ(recorded[0].status, "taken");
    // Stored as the UTC text of the moment passed in, unlike the scheduled time, which is local.
    EXPECT_EQ(recorded[0].recorded_at, doses::utc_stamp(kNow));
    EXPECT_EQ(database_->get_doses_of_member("m2").value().at(0).status, "skipped");
}

TEST_F(DueDosesTest, ADoseOfAPlanChangedOrDeletedSinceItsReminderIsNotRecorded) {
    Medication medication = plan("a", "m1");
    ASSERT_TRUE(database_->create_medication(medication));
    // The first dose is yesterday's at 08:00, kept while the plan changes underneath it.
    const DueDose reminded = due_doses(*database_, kNow).value().at(0);

    // With 09:00 as the only time, the plan no longer has a dose at 08:00, so recording has to
    // look at the plan as it is now and not trust the reminder.
    medication.times = {"09:00"};
    ASSERT_TRUE(database_->update_medication(medication));
    const auto changed = record_reminded_dose(*database_, reminded, "taken", kNow);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind(), AppError::Kind::InvalidData);

    ASSERT_TRUE(database_->delete_medication("a"));
    EXPECT_FALSE(record_reminded_dose(*database_, reminded, "taken", kNow));
    // Neither of the two refused attempts may leave a dose behind.
    EXPECT_TRUE(database_->get_doses_of_member("m1").value().empty());
}

}  // namespace
}  // namespace kinfolio::reminders
