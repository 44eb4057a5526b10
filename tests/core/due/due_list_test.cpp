/*
 * Checks the list of things due for one family member on a given day, built from vaccination
 * schedule doses and recurring items. The fixture holds the four inputs: the member, the records,
 * the recurring items and the changes to the schedule. A test edits these and then asks for the
 * list, either in its own order or indexed by key. Each request computes the list again from the
 * current inputs, so a result fetched before an edit does not show it. The day is passed in as
 * text, so the states do not depend on the clock of the machine.
 */
#include "due/due_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kinfolio::due {
namespace {

calendar::Date day(const char* text) {
    return calendar::parse_date(text).value();
}

// The member id matches the fixture's child, so the records built here belong to the member being
// listed.
MedicalRecord record(const std::string& id, const std::string& type, const std::string& title,
                     const std::string& date) {
    MedicalRecord made;
    made.id = id;
    made.member_id = "kid";
    made.record_type = type;
    made.title = title;
    made.date = date;
    return made;
}

// An in_month of 0 means no fixed month, so the next date is counted from the last matching
// record. A value such as 9 ties the item to the first of September.
RecurringItem recurring(const std::string& id, const std::string& title, int64_t every_months,
                        int64_t in_month, const std::string& start_date) {
    RecurringItem made;
    made.id = id;
    made.member_id = "kid";
    made.title = title;
    made.every_months = every_months;
    made.in_month = in_month;
    made.start_date = start_date;
    return made;
}

// A child born on the last day of January, whose one-month dose falls on the
// last day of February.
class DueListTest : public ::testing::Test {
protected:
    std::vector<DueItem> list_on(const char* today) const {
        return due_list({member, records, recurring_items, overrides}, day(today));
    }

    std::map<std::string, DueItem> by_key(const char* today) const {
        std::map<std::string, DueItem> items;
        for (DueItem& item : list_on(today)) {
            // The key is copied into the pair before the item is moved, because a pair builds its
            // first half first. A repeated key would be dropped here, so the size checks in the
            // tests count distinct keys.
            items.emplace(item.key, std::move(item));
        }
        return items;
    }

    FamilyMember member = [] {
        FamilyMember kid;
        kid.id = "kid";
        kid.name = "小雨";
        kid.birth_date = "2025-01-31";
        kid.relationship = "child";
        return kid;
    }();
    std::vector<MedicalRecord> records;
    std::vector<RecurringItem> recurring_items;
    std::vector<ScheduleOverride> overrides;
};

TEST_F(DueListTest, ScheduleDatesFollowTheBirthDateWithMonthsClamped) {
    const auto items = by_key("2025-01-31");
    ASSERT_EQ(items.size(), 22u);
    // Each date is counted from the birth date, not from the dose before. One month after
    // 2025-01-31 is clamped to 2025-02-28, yet two months after is 2025-03-31 and not 03-28.
    const std::map<std::string, std::string> due = {
        {"schedule:乙肝:1", "2025-01-31"},     {"schedule:卡介苗:1", "2025-01-31"},
        {"schedule:乙肝:2", "2025-02-28"},     {"schedule:脊灰灭活:2", "2025-04-30"},
        {"schedule:百白破:1", "2025-03-31"},   {"schedule:百白破:4", "2026-07-31"},
        {"schedule:麻腮风:1", "2025-09-30"},   {"schedule:乙脑减毒:2", "2027-01-31"},
        {"schedule:A群流脑:2", "2025-10-31"},  {"schedule:A群C群流脑:1", "2028-01-31"},
        {"schedule:脊灰减毒:2", "2029-01-31"}, {"schedule:百白破:5", "2031-01-31"},
    };
    for (const auto& [key, date] : due) {
        ASSERT_TRUE(items.contains(key)) << key;
        EXPECT_EQ(items.at(key).due_date, date) << key;
        EXPECT_EQ(items.at(key).source, "schedule");
        EXPECT_EQ(items.at(key).member_id, "kid");
    }
    // The key carries a dose number in all three cases, but only the first title shows one.
    EXPECT_EQ(items.at("schedule:乙肝:2").title, "乙肝疫苗 第2剂");
    EXPECT_EQ(items.at("schedule:卡介苗:1").title, "卡介苗");
    EXPECT_EQ(items.at("schedule:甲肝减毒:1").title, "甲肝减毒疫苗");
}

// The same child seen on several days, with its first vaccinations recorded.
TEST_F(DueListTest, StatesOnSeveralDaysWithDosesRecorded) {
    // The full-width digit in r1 is read as dose 1. That leaves dose 2 for the unnumbered r3,
    // while r4 names dose 3 but must not complete it, being a checkup.
    records = {
        record("r1", "vaccine", "乙肝疫苗 第１针", "2025-01-31"),
        record("r2", "vaccine", "卡介苗", "2025-02-01"),
        record("r3", "vaccine", "乙肝疫苗", "2025-03-01"),        // no number: the next dose not done
        record("r4", "checkup", "乙肝疫苗 第3针", "2025-03-02"),  // not a vaccination record
    };
    // The pairs of neighbouring days pin the limits: an open dose is due_soon from 14 days ahead
    // up to the due day itself, later before that, and overdue from the day after. For a due date
    // of 2025-03-31 that means 03-17 up to 03-31.
    const struct {
        const char* today;
        const char* key;
        const char* state;
    } cases[] = {
        {"2025-01-31", "schedule:乙肝:1", "done"},
        {"2025-01-31", "schedule:脊灰灭活:1", "later"},     // 59 days ahead
        {"2025-03-17", "schedule:脊灰灭活:1", "due_soon"},  // 14 days ahead
        {"2025-03-16", "schedule:脊灰灭活:1", "later"},     // 15 days ahead
        {"2025-03-31", "schedule:百白破:1", "due_soon"},    // the day itself
        {"2025-04-01", "schedule:百白破:1", "overdue"},
        {"2025-04-16", "schedule:脊灰灭活:2", "due_soon"},
        {"2025-04-15", "schedule:脊灰灭活:2", "later"},
        {"2025-04-15", "schedule:乙肝:3", "later"},
        {"2025-08-01", "schedule:乙肝:3", "overdue"},
        {"2031-01-20", "schedule:百白破:5", "due_soon"},
        {"2032-01-30", "schedule:A群C群流脑:2", "overdue"},
    };
    for (const auto& c : cases) {
        const auto items = by_key(c.today);
        ASSERT_TRUE(items.contains(c.key)) << c.today << " " << c.key;
        EXPECT_EQ(items.at(c.key).state, c.state) << c.today << " " << c.key;
    }
    const auto items = by_key("2025-03-20");
    EXPECT_EQ(items.at("schedule:乙肝:1").done_date, "2025-01-31");
    EXPECT_EQ(items.at("schedule:乙肝:2").done_date, "2025-03-01");
    EXPECT_EQ(items.at("schedule:卡介苗:1").done_date, "2025-02-01");
    EXPECT_EQ(items.at("schedule:乙肝:3").done_date, "");
}

TEST_F(DueListTest, ANumberedDoseIsNotTakenByAnUnnumberedRecord) {
    // The numbered record b claims dose 2 whatever its place in the list. The unnumbered ones then
    // fill the free doses in turn: a takes dose 1, and c skips the taken dose 2 and becomes dose
    // 3.
    records = {
        record("a", "vaccine", "百白破", "2025-04-01"), record("b", "vaccine", "百白破 第二剂", "2025-06-01"),
        record("c", "vaccine", "百白破疫苗", "2025-08-01"),
        record("d", "vaccine", "百白破 第9剂", "2025-09-01"),  // beyond the schedule: ignored
    };
    const auto items = by_key("2025-09-10");
    EXPECT_EQ(items.at("schedule:百白破:1").done_date, "2025-04-01");
    EXPECT_EQ(items.at("schedule:百白破:2").done_date, "2025-06-01");
    EXPECT_EQ(items.at("schedule:百白破:3").done_date, "2025-08-01");
    EXPECT_EQ(items.at("schedule:百白破:4").state, "later");
}

TEST_F(DueListTest, ScheduleIsListedUntilTheSeventhBirthdayAndOnlyWithABirthDate) {
    // The child turns seven on 2032-01-31. The day before, all 22 doses are still listed; on the
    // birthday itself the schedule is gone, including doses never given.
    EXPECT_EQ(by_key("2032-01-30").size(), 22u);
    EXPECT_TRUE(list_on("2032-01-31").empty());
    member.birth_date = "";
    EXPECT_TRUE(list_on("2025-03-01").empty());
    member.birth_date = "1980-05-01";
    EXPECT_TRUE(list_on("2025-03-01").empty());
}

TEST_F(DueListTest, AChangeMarksADoseNotApplicableOrMovesIt) {
    // A change finds its dose through item_key. The first marks a dose as not applicable and
    // leaves the date empty; the second gives only a new date.
    overrides = {
        {.id = "kid/schedule:卡介苗:1",
         .member_id = "kid",
         .item_key = "schedule:卡介苗:1",
         .not_applicable = true,
         .due_date = {},
         .updated_at = {}},
        {.id = "kid/schedule:百白破:1",
         .member_id = "kid",
         .item_key = "schedule:百白破:1",
         .due_date = "2025-04-20",
         .updated_at = {}},
    };
    const auto items = by_key("2025-03-20");
    // A dose that does not apply is reported as done, so the separate flag is what tells it from a
    // dose really given.
    EXPECT_EQ(items.at("schedule:卡介苗:1").state, "done");
    EXPECT_TRUE(items.at("schedule:卡介苗:1").not_applicable);
    // The move from 2025-03-31 to 2025-04-20 also changes the state. On 2025-03-20 the old date
    // would be 11 days ahead and due_soon, while the new one is 31 days ahead and therefore later.
    EXPECT_EQ(items.at("schedule:百白破:1").due_date, "2025-04-20");
    EXPECT_TRUE(items.at("schedule:百白破:1").rescheduled);
    EXPECT_EQ(items.at("schedule:百白破:1").state, "later");
    EXPECT_EQ(by_key("2025-04-21").at("schedule:百白破:1").state, "overdue");
    EXPECT_FALSE(items.at("schedule:乙肝:1").not_applicable);
    EXPECT_FALSE(items.at("schedule:乙肝:1").rescheduled);
    EXPECT_EQ(items.at("schedule:乙肝:1").state, "overdue");
}

TEST_F(DueListTest, RecurringItemsAreDoneByMatchingRecordsAndDueAgainAfterTheirInterval) {
    member.birth_date = "1985-06-01";  // an adult: no schedule
    recurring_items = {
        recurring("dental", "牙科检查", 6, 0, "2025-03-01"),
        recurring("annual", "年度体检", 12, 0, "2025-01-01"),
        recurring("flu", "流感疫苗", 12, 9, "2025-01-01"),
        recurring("eyes", "眼科复查", 3, 0, "2025-03-01"),
    };
    // A record counts when its title contains the item's title, so extra words such as a year or a
    // bracketed note do no harm. Two records match the dental item, and the newer one decides.
    records = {
        record("x1", "checkup", "牙科检查（洗牙）", "2024-08-31"),
        record("x2", "checkup", "牙科 检查", "2025-02-28"),  // spaces fold away
        record("x3", "checkup", "2024 年度体检", "2024-03-25"),
        record("x4", "vaccine", "流感疫苗", "2024-10-08"),
    };
    const auto items = by_key("2025-03-20");
    // An item with a matching record appears twice: once as done, under a key ending in ":done",
    // and once for its next date. The eye item has no record yet and appears only once.
    ASSERT_EQ(items.size(), 7u);  // three done, four next times
    EXPECT_EQ(items.at("recurring:dental:done").done_date, "2025-02-28");
    EXPECT_EQ(items.at("recurring:dental:done").state, "done");
    // Six months after the record of 2025-02-28. The start date no longer matters once a record
    // exists.
    EXPECT_EQ(items.at("recurring:dental").due_date, "2025-08-28");
    EXPECT_EQ(items.at("recurring:dental").state, "later");
    EXPECT_EQ(items.at("recurring:annual").due_date, "2025-03-25");
    EXPECT_EQ(items.at("recurring:annual").state, "due_soon");
    // The fixed month wins over the interval: twelve months after 2024-10-08 would be 2025-10-08,
    // but the item comes due on the first of September before that.
    EXPECT_EQ(items.at("recurring:flu").due_date, "2025-09-01");
    EXPECT_EQ(items.at("recurring:eyes").due_date, "2025-03-01");  // never done: its start
    EXPECT_EQ(items.at("recurring:eyes").state, "overdue");
    EXPECT_EQ(items.at("recurring:eyes").recurring_id, "eyes");
    EXPECT_EQ(items.at("recurring:eyes").source, "recurring");

    // A new record does the item again.
    records.push_back(record("x5", "checkup", "眼科复查", "2025-03-18"));
    // The list has to be built again, since the earlier map is a snapshot. Three months from
    // 2025-03-18 gives 2025-06-18.
    const auto later = by_key("2025-03-20");
    EXPECT_EQ(later.at("recurring:eyes:done").done_date, "2025-03-18");
    EXPECT_EQ(later.at("recurring:eyes").due_date, "2025-06-18");
    EXPECT_EQ(later.at("recurring:eyes").state, "later");
}

TEST_F(DueListTest, AYearlyItemFallsOnTheFirstOfItsMonth) {
    member.birth_date = "";
    const struct {
        const char* start;
        const char* record_date;  // "" for none
        // Without a record the due date is the first 1 September on or after the start, so a start
        // on that very day counts. With a record it is the first one strictly after it: 2025-09-01
        // leads to 2026, but 2025-08-20 still leads to 2025-09-01.
        const char* due;
    } cases[] = {
        {"2025-09-01", "", "2025-09-01"},           {"2025-09-02", "", "2026-09-01"},
        {"2025-03-10", "", "2025-09-01"},           {"2025-01-01", "2025-09-01", "2026-09-01"},
        {"2025-01-01", "2025-08-20", "2025-09-01"}, {"2025-01-01", "2025-11-03", "2026-09-01"},
    };
    for (const auto& c : cases) {
        recurring_items = {recurring("flu", "流感疫苗", 12, 9, c.start)};
        // The fixture lives for the whole test, so a record from the previous case would otherwise
        // carry over into this one.
        records.clear();
        if (*c.record_date != '\0') {
            records.push_back(record("f", "vaccine", "流感疫苗", c.record_date));
        }
        EXPECT_EQ(by_key("2025-06-01").at("recurring:flu").due_date, c.due)
            << c.start << " " << c.record_date;
    }
}

TEST_F(DueListTest, ItemsAreInDueDateOrder) {
    recurring_items = {recurring("dental", "牙科检查", 6, 0, "2025-02-10")};
    const auto items = list_on("2025-02-01");
    // The 22 schedule doses and a single entry for the recurring item, which has never been done.
    ASSERT_EQ(items.size(), 23u);
    for (std::size_t index = 1; index < items.size(); ++index) {
        // Year-first dates with fixed widths sort as text in calendar order. Equal neighbours are
        // allowed, because several doses fall on the same day.
        EXPECT_LE(items[index - 1].due_date, items[index].due_date) << index;
    }
    EXPECT_EQ(items[2].key, "recurring:dental");  // after the two birth doses, before 02-28
    EXPECT_EQ(items[3].key, "schedule:乙肝:2");
}

}  // namespace
}  // namespace kinfolio::due
