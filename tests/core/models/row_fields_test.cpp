/*
 * Checks RowFields, a list of keyed JSON values from which records can be read without building a
 * JSON object. One test follows its key lookup across the count where a scan gives way to a set.
 * The others load the same data through fill() and as a JSON object, and require the field readers
 * and the object readers to agree on values and on error texts. One RowFields is reused within
 * each test, so the checks also depend on clear() leaving nothing behind.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "models/records_json.h"
#include "models/row_fields.h"

namespace kinfolio {
namespace {

using json = nlohmann::json;

// A json object iterates in key order, so the pairs are copied to a vector to be able to present
// them backwards as well. Clearing first lets callers refill the same RowFields with a different
// record.
void fill(RowFields& fields, const json& object, bool reversed) {
    fields.clear();
    std::vector<std::pair<std::string, json>> items;
    for (const auto& item : object.items()) {
        items.emplace_back(item.key(), item.value());
    }
    if (reversed) {
        std::reverse(items.begin(), items.end());
    }
    for (auto& [key, value] : items) {
        // add is given a separate string that is not read afterwards, so the test does not depend
        // on what the call leaves in it.
        std::string taken = key;
        fields.add(taken, json(value));
    }
}

// Keys asked for that were never added, before and after the count where the
// scan gives way to the set.
TEST(RowFieldsTest, KnowsWhichKeysItHoldsAtEveryCount) {
    RowFields fields;
    // The counts take in none, one, the last count that is scanned, the first two beyond it, and
    // one far past it. They rise, so the key numbered `count` has not been added in any round so
    // far.
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, RowFields::kScannedFields, RowFields::kScannedFields + 1,
          RowFields::kScannedFields + 2, std::size_t{500}}) {
        SCOPED_TRACE(count);
        fields.clear();
        for (std::size_t index = 0; index < count; ++index) {
            // From the second round on, k0 was also held in the round before, so this check fails
            // if clear() leaves old keys behind.
            EXPECT_FALSE(fields.contains("k" + std::to_string(index)));
            std::string key = "k" + std::to_string(index);
            fields.add(key, json(index));
        }
        EXPECT_EQ(fields.size(), count);
        for (std::size_t index = 0; index < count; ++index) {
            const std::string key = "k" + std::to_string(index);
            EXPECT_TRUE(fields.contains(key)) << key;
            const json* found = fields.find(key);
            // The pointer must be checked with ASSERT, since the next line dereferences it.
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, json(index));
        }
        EXPECT_FALSE(fields.contains("k" + std::to_string(count)));
        EXPECT_FALSE(fields.contains(""));
        EXPECT_EQ(fields.find("k" + std::to_string(count)), nullptr);
    }
    // A clear after many keys forgets them all, the set's too.
    fields.clear();
    EXPECT_FALSE(fields.contains("k3"));
    EXPECT_EQ(fields.find("k3"), nullptr);
    std::string key = "k3";
    // Adding one key again must not bring the others back: k4 was among the 500 earlier keys and
    // has to stay unknown.
    fields.add(key, json("again"));
    EXPECT_TRUE(fields.contains("k3"));
    EXPECT_FALSE(fields.contains("k4"));
}

// A record read from a row's fields is the record read from the same JSON
// object, whatever the order of its fields, with unknown keys among them and
// with nested values (a plan's times and weekdays).
TEST(RowFieldsTest, RecordsReadFromFieldsEqualThoseReadFromObjects) {
    const json vital = {{"id", "v1"},      {"member_id", "m1"},  {"date", "2024-03-08"},
                        {"systolic", 120}, {"diastolic", 80},    {"weight", 61.5},
                        {"notes", "早上"}, {"created_at", "t1"}, {"updated_at", "t2"}};
    const json plan = {{"id", "p1"},
                       {"member_id", "m1"},
                       {"name", "阿司匹林"},
                       {"dose", "100mg"},
                       {"times", {"08:00", "20:00"}},
                       {"every_days", 1},
                       {"weekdays", {1, 3, 5}},
                       {"start_date", "2024-01-01"},
                       {"stop_date", ""},
                       {"as_needed", false},
                       {"stop_reason", ""},
                       {"reason", "头痛"},
                       {"prescriber", ""},
                       {"notes", ""},
                       {"reminders", true},
                       {"created_at", "t"},
                       {"updated_at", "t"}};
    RowFields fields;
    for (const bool reversed : {false, true}) {
        for (const bool with_unknown : {false, true}) {
            SCOPED_TRACE(std::string(reversed ? "reversed" : "in order") +
                         (with_unknown ? ", unknown keys" : ""));
            json vital_row = vital;
            json plan_row = plan;
            if (with_unknown) {
                // The unknown keys sort after every real one, so they come last in order and first
                // when reversed. They raise the vital from 9 fields to 49 and the plan from 17 to
                // 57.
                for (int index = 0; index < 40; ++index) {
                    vital_row["x" + std::to_string(index)] = index;
                    plan_row["x" + std::to_string(index)] = json::array({index});
                }
            }
            fill(fields, vital_row, reversed);
            const auto from_fields = vital_from_fields(fields);
            const auto from_object = vital_from_json(vital_row);
            ASSERT_TRUE(from_object.has_value()) << from_object.error();
            ASSERT_TRUE(from_fields.has_value()) << from_fields.error();
            // Comparing with literal values as well as with the object's reader catches a mistake
            // that both readers might share.
            EXPECT_EQ(from_fields->systolic, 120);
            EXPECT_EQ(from_fields->weight, 61.5);
            EXPECT_EQ(from_fields->updated_at, "t2");
            EXPECT_EQ(from_fields->notes, from_object->notes);

            fill(fields, plan_row, reversed);
            const auto plan_from_fields = medication_from_fields(fields);
            const auto plan_from_object = medication_from_json(plan_row);
            ASSERT_TRUE(plan_from_object.has_value()) << plan_from_object.error();
            ASSERT_TRUE(plan_from_fields.has_value()) << plan_from_fields.error();
            EXPECT_EQ(plan_from_fields->times, plan_from_object->times);
            EXPECT_EQ(plan_from_fields->weekdays, (std::vector<int64_t>{1, 3, 5}));
            EXPECT_EQ(plan_from_fields->name, "阿司匹林");
        }
    }
}

// The first rejection is the one the object's reader gives.
TEST(RowFieldsTest, FieldsAreRefusedWithTheObjectsWords) {
    const json vital = {
        {"id", "v1"}, {"member_id", "m1"}, {"date", "2024-03-08"}, {"notes", ""}, {"created_at", "t"}};
    // Each edit makes one field unacceptable: text for an integer, null for a required text, text
    // for a float, and 1e12, which is a JSON float and beyond 32 bits. Only one field is wrong at
    // a time, so the reversed order must not change the message.
    const std::vector<std::pair<const char*, json>> edits = {
        {"systolic", "120"}, {"date", nullptr}, {"weight", "重"}, {"diastolic", 1e12}};
    RowFields fields;
    for (const auto& [key, value] : edits) {
        SCOPED_TRACE(key);
        json row = vital;
        row[key] = value;
        fill(fields, row, true);
        const auto from_fields = vital_from_fields(fields);
        const auto from_object = vital_from_json(row);
        // Both results must be failures before error() may be called on them.
        ASSERT_FALSE(from_object.has_value());
        ASSERT_FALSE(from_fields.has_value());
        EXPECT_EQ(from_fields.error(), from_object.error());
    }
    json row = vital;
    // A key that was never added must be reported by name, as it is for an object.
    row.erase("member_id");
    fill(fields, row, false);
    EXPECT_EQ(vital_from_fields(fields).error(), "缺少字段“member_id”");
}

}  // namespace
}  // namespace kinfolio
