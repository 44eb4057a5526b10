/*
 * Checks how due items turn into reminders, first as plain functions and then through the
 * database. The plain tests pass hand-built lists and a set of shown entries to
 * pending_due_reminders, then let still_remembered build the set for the next check, so each check
 * depends on those before it. A table of cases covers the notification wording. The last test
 * works on a database file, where remember_due_reminders keeps what was shown. The day of each
 * check is passed in as a fixed date, so results do not depend on the real clock.
 */
#include "reminders/due_reminders.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/database.h"
#include "reminders/due_reminder_store.h"
#include "temp_dir.h"

namespace kinfolio::reminders {
namespace {

calendar::Date day(const char* text) {
    return calendar::parse_date(text).value();
}

// The defaults describe an open scheduled item close to its date; callers override only the state
// or source that matters to their case.
DueItem item(const char* member_id, const char* key, const char* title, const char* due_date,
             const char* state = "due_soon", const char* source = "schedule") {
    return DueItem{.member_id = member_id,
                   .key = key,
                   .title = title,
                   .due_date = due_date,
                   .state = state,
                   .source = source,
                   .done_date = "",
                   .not_applicable = false,
                   .rescheduled = false,
                   .recurring_id = ""};
}

// 李小宝's 百白破 due 01-09 and 李国强's 年度体检 due 01-20; an item done and
// one marked 不适用 within the same weeks are never reminded.
std::vector<MemberDueItems> family(const char* whooping_cough_due = "2027-01-09") {
    // Its due date lies inside the checked span, so if it were not left out it would turn up as an
    // extra entry in the tables below.
    DueItem not_applicable = item("c1", "schedule:乙脑减毒:1", "乙脑减毒 第1剂", "2027-01-10", "done");
    not_applicable.not_applicable = true;
    // The order matters: OnlyRemindersThatCanStillBePendingAreRemembered takes 百白破 as items[1] of
    // the first member, and names are compared in the order the lists give them.
    return {
        {.member_name = "李小宝",
         .items = {item("c1", "schedule:乙肝:2", "乙肝疫苗 第2剂", "2027-01-08", "done"),
                   item("c1", "schedule:百白破:2", "百白破 第2剂", whooping_cough_due), not_applicable}},
        {.member_name = "李国强",
         .items = {item("p1", "recurring:r1", "年度体检", "2027-01-20", "later", "recurring")}},
    };
}

// Runs a check on each of `days` in turn, remembering what each showed as
// the processes do: "<title> week|day" of each reminder shown, per check.
std::vector<std::vector<std::string>> run_checks(const std::vector<const char*>& days,
                                                 const std::vector<MemberDueItems>& lists = family()) {
    // Starts empty, as on a first run, and is the only state carried from one check to the next.
    std::set<std::string> shown;
    std::vector<std::vector<std::string>> fired;
    for (const char* text : days) {
        const std::vector<DueReminder> pending = pending_due_reminders(lists, day(text), shown);
        std::vector<std::string> names;
        for (const DueReminder& reminder : pending)
            names.push_back(reminder.item.title +
                            (reminder.occasion == DueOccasion::OnTheDay ? " day" : " week"));
        fired.push_back(names);
        // still_remembered returns the whole new memory, not just the additions, so the set is
        // replaced rather than merged. Merging would keep entries it has dropped as too old.
        const std::vector<std::string> kept = still_remembered(shown, pending, day(text));
        shown = {kept.begin(), kept.end()};
    }
    return fired;
}

// `fired` needs one entry per day in `days`, with kNone for a quiet check, because the nested
// vectors are compared whole, lengths included.
struct ChecksCase {
    const char* name;
    std::vector<const char*> days;
    std::vector<std::vector<std::string>> fired;  // per check
};

class DueReminderChecksTest : public ::testing::TestWithParam<ChecksCase> {};

TEST_P(DueReminderChecksTest, EachOccasionFiresOnceAndAfterAGapOnlyTheLatest) {
    EXPECT_EQ(run_checks(GetParam().days), GetParam().fired);
}

// Has a name and a type because a bare {} cannot be passed to EXPECT_EQ.
const std::vector<std::string> kNone;

// For the item due 01-09 the week-before occasion opens on 01-02, and the on-the-day one lasts
// from 01-09 to 01-16, seven days late at most. For 01-20 the two open on 01-13 and 01-20. A check
// on 01-12 therefore shows only the day reminder, and one on 01-17 nothing for 01-09. In
// AClockSetBackRepeatsNothing the week before is open again on 01-03, yet the day reminder already
// shown must silence it. Each case's name becomes part of the test name, so it must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Days, DueReminderChecksTest,
    ::testing::Values(
        ChecksCase{"DailyAWeekBeforeAndOnTheDay",
                   {"2027-01-01", "2027-01-02", "2027-01-03", "2027-01-08", "2027-01-09", "2027-01-10",
                    "2027-01-13", "2027-01-14", "2027-01-19", "2027-01-20", "2027-01-21", "2027-01-30"},
                   {kNone,
                    {"百白破 第2剂 week"},
                    kNone,
                    kNone,
                    {"百白破 第2剂 day"},
                    kNone,
                    {"年度体检 week"},
                    kNone,
                    kNone,
                    {"年度体检 day"},
                    kNone,
                    kNone}},
        ChecksCase{"SeveralChecksOnOneDayShowItOnce",
                   {"2027-01-05", "2027-01-05", "2027-01-05"},
                   {{"百白破 第2剂 week"}, kNone, kNone}},
        ChecksCase{"OffThroughTheWeekThenOnlyTheDayIsShownLate",
                   {"2027-01-01", "2027-01-12"},
                   {kNone, {"百白破 第2剂 day"}}},
        ChecksCase{"OffPastOneItemsLastWeekOnlyTheOtherIsShown",
                   {"2027-01-01", "2027-01-20"},
                   {kNone, {"年度体检 day"}}},
        ChecksCase{"StillShownUpToAWeekLateNotAfter",
                   {"2027-01-16", "2027-01-17"},
                   {{"百白破 第2剂 day", "年度体检 week"}, kNone}},
        ChecksCase{"NeverShownWhenFirstSeenMoreThanAWeekLate", {"2027-01-17"}, {{"年度体检 week"}}},
        ChecksCase{"AClockSetBackRepeatsNothing",
                   {"2027-01-09", "2027-01-03", "2027-01-09"},
                   {{"百白破 第2剂 day"}, kNone, kNone}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DueRemindersTest, ADueDateMovedIsRemindedAgainForItsNewDate) {
    std::set<std::string> shown;
    // Captures `shown` by reference, so the four calls below form one history and their order
    // matters.
    const auto check = [&](const std::vector<MemberDueItems>& lists, const char* today) {
        std::vector<std::string> dates;
        const std::vector<DueReminder> pending = pending_due_reminders(lists, day(today), shown);
        for (const DueReminder& reminder : pending)
            dates.push_back(reminder.item.due_date);
        const std::vector<std::string> kept = still_remembered(shown, pending, day(today));
        shown = {kept.begin(), kept.end()};
        return dates;
    };
    // 01-03 is six days before 01-09, so the week-before reminder is due.
    EXPECT_EQ(check(family(), "2027-01-03"), std::vector<std::string>{"2027-01-09"});
    // The family moves the dose to 01-05: its week-before occasion has come for the new date.
    EXPECT_EQ(check(family("2027-01-05"), "2027-01-03"), std::vector<std::string>{"2027-01-05"});
    // The week before 01-05 was already shown on 01-03, and its day has not come yet.
    EXPECT_EQ(check(family("2027-01-05"), "2027-01-04"), kNone);
    EXPECT_EQ(check(family("2027-01-05"), "2027-01-05"), std::vector<std::string>{"2027-01-05"});
}

// An entry joins member id, item key, due date and occasion with "|". Since the date is part of
// it, a moved item gets a new entry and can be reminded again.
TEST(DueRemindersTest, OnlyRemindersThatCanStillBePendingAreRemembered) {
    // Seen from 01-10, the entry for 2027-01-03 is exactly seven days old and stays, while the one
    // for 2026-12-01 can no longer come up and goes.
    const std::set<std::string> shown = {"c1|schedule:乙肝:2|2026-12-01|day",
                                         "c1|schedule:乙肝:3|2027-01-03|day",
                                         "c1|schedule:百白破:2|2027-01-09|week"};
    // The same item and date as the remembered week entry, but the other occasion: both must be in
    // the result, where "day" sorts before "week".
    const std::vector<DueReminder> added = {
        {.member_name = "李小宝", .item = family()[0].items[1], .occasion = DueOccasion::OnTheDay}};
    EXPECT_EQ(
        still_remembered(shown, added, day("2027-01-10")),
        (std::vector<std::string>{"c1|schedule:乙肝:3|2027-01-03|day", "c1|schedule:百白破:2|2027-01-09|day",
                                  "c1|schedule:百白破:2|2027-01-09|week"}));
}

struct TextCase {
    const char* name;
    std::vector<DueReminder> reminders;
    bool show_titles;
    const char* summary;
    const char* body;
};

// The occasion is WeekBefore even for items due today or already late, so the different wordings
// expected below cannot come from it.
DueReminder reminder_of(const char* member, DueItem due_item) {
    return {.member_name = member, .item = std::move(due_item), .occasion = DueOccasion::WeekBefore};
}

class DueReminderTextTest : public ::testing::TestWithParam<TextCase> {};

// Today is fixed at 2027-01-09 for every case. Unlike dose reminders, these offer no action
// buttons.
TEST_P(DueReminderTextTest, SaysWhoseItemWhenAndWhatOnlyWhenAllowed) {
    const NotificationText text =
        due_reminder_text(GetParam().reminders, day("2027-01-09"), GetParam().show_titles);
    EXPECT_EQ(text.summary, GetParam().summary);
    EXPECT_EQ(text.body, GetParam().body);
    EXPECT_TRUE(text.actions.empty());
}

// Measured from 2027-01-09, the three items are seven days ahead, due today and four days late.
// The two vaccine items differ only in their date.
const DueItem kVaccine = item("c1", "schedule:百白破:2", "百白破 第2剂", "2027-01-16");
const DueItem kVaccineToday = item("c1", "schedule:百白破:2", "百白破 第2剂", "2027-01-09");
const DueItem kCheckUpLate = item("p1", "recurring:r1", "年度体检", "2027-01-05", "overdue", "recurring");

// A single reminder puts the member and the kind of item in the summary, 接种 for a schedule item
// and 定期事项 for a recurring one, so hiding titles can leave its body empty. With several, the
// summary holds only the count, so each body line still gives member, date and status when titles
// are hidden.
INSTANTIATE_TEST_SUITE_P(
    Texts, DueReminderTextTest,
    ::testing::Values(
        TextCase{"Soon",
                 {reminder_of("李小宝", kVaccine)},
                 true,
                 "李小宝 的接种即将到期",
                 "百白破 第2剂（2027-01-16）"},
        TextCase{"Today",
                 {reminder_of("李小宝", kVaccineToday)},
                 true,
                 "李小宝 的接种今天到期",
                 "百白破 第2剂（2027-01-09）"},
        TextCase{"RecurringAndLate",
                 {reminder_of("李国强", kCheckUpLate)},
                 true,
                 "李国强 的定期事项已到期",
                 "年度体检（2027-01-05）"},
        TextCase{"OneWithoutTitles", {reminder_of("李小宝", kVaccine)}, false, "李小宝 的接种即将到期", ""},
        TextCase{"Several",
                 {reminder_of("李小宝", kVaccineToday), reminder_of("李国强", kCheckUpLate)},
                 true,
                 "有 2 项待办到期提醒",
                 "李小宝 百白破 第2剂 2027-01-09 今天到期\n李国强 年度体检 2027-01-05 已到期"},
        TextCase{"SeveralWithoutTitles",
                 {reminder_of("李小宝", kVaccine), reminder_of("李国强", kCheckUpLate)},
                 false,
                 "有 2 项待办到期提醒",
                 "李小宝 2027-01-16 即将到期\n李国强 2027-01-05 已到期"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored side: the due list read as get_due_items reads it, and what was
// shown kept across connections, apart from the settings.
class DueReminderStoreTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    // Also called in mid-test to stand in for a restart: the old connection is closed before the
    // same file is opened again. It returns void because ASSERT_TRUE requires that.
    void open() {
        database_.reset();
        auto opened = Database::open(folder_.file("kinfolio.db"));
        ASSERT_TRUE(opened) << opened.error().describe();
        database_ = std::move(*opened);
    }

    // Does not call remember_due_reminders, so a test decides itself when reminders count as
    // shown. The occasion is left out of the strings, which lets the week-before and on-the-day
    // lists of the same items compare equal.
    std::vector<std::string> pending_titles(const char* today) {
        auto pending = pending_due_reminders(*database_, day(today));
        EXPECT_TRUE(pending) << (pending ? "" : pending.error().display());
        std::vector<std::string> titles;
        // EXPECT_TRUE does not stop the function, so a failed read falls back to an empty list
        // here.
        for (const DueReminder& reminder : pending.value_or(std::vector<DueReminder>{}))
            titles.push_back(reminder.member_name + " " + reminder.item.title + " " + reminder.item.due_date);
        return titles;
    }

    // Declared before database_ because members are destroyed in reverse order: the connection
    // closes first, then the directory is removed.
    testing::TempDir folder_;
    std::unique_ptr<Database> database_;
};

TEST_F(DueReminderStoreTest, ShownRemindersStayShownAcrossConnectionsAndSettingsSaves) {
    // Born 2026-11-09: 百白破 and 脊灰灭活 doses fall due at 2 months, 2027-01-09.
    ASSERT_TRUE(database_->create_member({"c1", "李小宝", "male", "2026-11-09", "child", true, "t"}));
    // Starts on 2027-03-01, far enough off to stay out of the January checks.
    ASSERT_TRUE(database_->create_recurring_item({.id = "r1",
                                                  .member_id = "c1",
                                                  .title = "儿保体检",
                                                  .every_months = 3,
                                                  .in_month = 0,
                                                  .start_date = "2027-03-01",
                                                  .created_at = "t",
                                                  .updated_at = "t"}));
    const std::vector<std::string> before = pending_titles("2027-01-03");
    ASSERT_FALSE(before.empty());
    // Checks the date alone, so the test does not depend on which doses the schedule lists at that
    // age.
    for (const std::string& title : before)
        EXPECT_NE(title.find("2027-01-09"), std::string::npos) << title;

    auto pending = pending_due_reminders(*database_, day("2027-01-03"));
    ASSERT_TRUE(pending);
    ASSERT_TRUE(remember_due_reminders(*database_, *pending, day("2027-01-03")));
    // Saving a changed setting between remembering and reopening shows that a settings save leaves
    // the remembered reminders in place.
    auto settings = database_->get_settings();
    ASSERT_TRUE(settings);
    settings->show_medicine_names = false;
    ASSERT_TRUE(database_->save_settings(*settings));
    open();
    // The week-before reminders were remembered through the earlier connection, so the new one
    // finds nothing to show.
    EXPECT_EQ(pending_titles("2027-01-04"), kNone);
    EXPECT_EQ(pending_titles("2027-01-09"), before);
    // 02-22 is seven days before 03-01, and the January doses are by then far more than a week
    // late.
    EXPECT_EQ(pending_titles("2027-02-22"), std::vector<std::string>{"李小宝 儿保体检 2027-03-01"});
}

}  // namespace
}  // namespace kinfolio::reminders
