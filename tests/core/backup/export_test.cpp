/*
 * Fills a database through the application's commands, exports it, and compares the backup text
 * byte for byte, so key order, spacing, number format and row order are all part of what is
 * checked. The first two tests fix the text for an empty and a filled database. The last one
 * damages rows over a second connection and requires the export to fail with the number of rows it
 * could not read, where the member list merely leaves such a row out.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_fixture.h"
#include "db/database_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// Even with no rows each array must be present, so a reader can tell "none" from "not in this
// backup". A new table or a new format version changes this text and has to be entered here on
// purpose.
TEST_F(CommandTest, ExportOfAnEmptyDatabaseHoldsEveryArrayEmpty) {
    set_up_password();
    EXPECT_EQ(ok("export_data").get<std::string>(),
              "{\n"
              "  \"attachments\": [],\n"
              "  \"dose_log\": [],\n"
              "  \"format_version\": 5,\n"
              "  \"lab_panels\": [],\n"
              "  \"lab_tests\": [],\n"
              "  \"medical_records\": [],\n"
              "  \"medications\": [],\n"
              "  \"members\": [],\n"
              "  \"recurring_items\": [],\n"
              "  \"schedule_overrides\": [],\n"
              "  \"vital_signs\": []\n"
              "}");
}

// Compares one text covering several ordering rules at once. Rows are created in an order that
// differs from the expected one, so an export in order of insertion would fail.
TEST_F(CommandTest, ExportWritesSortedKeysMembersInListOrderAndChildrenGroupedByMember) {
    set_up_password();
    // The default member is created last but comes first.
    ok("create_member", {{"member", member_json("a", "Ann", false, "2024-01-01T00:00:00.000Z")}});
    // Bob is second by creation time and by insertion, yet is expected first because he is the
    // default member. His measurements then also come before Ann's.
    ok("create_member", {{"member", member_json("b", "Bob", true, "2024-02-01T00:00:00.000Z")}});
    json heights = vital_json("va", "a", "2024-03-01");
    heights["height"] = 170.5;
    // Given as the integer 65 but expected as 65.0, while systolic stays 120: the number's form in
    // the backup follows the field, not what the command was given.
    heights["weight"] = 65;
    heights["systolic"] = 120;
    ok("create_vital", {{"vital", heights}});
    // The older measurement goes in first and is expected second: within a member the newest date
    // leads. Ann's, dated between the two, still follows both, as grouping by member comes before
    // the date.
    ok("create_vital", {{"vital", vital_json("vb-old", "b", "2024-01-05")}});
    ok("create_vital", {{"vital", vital_json("vb-new", "b", "2024-04-01")}});
    json record = record_json("ra", "a", "allergy", "2024-02-02");
    record["hospital"] = "协和\"医院\"";
    ok("create_record", {{"record", record}});
    json plan = medication_json("pa", "a", "2024-03-01", {"08:00", "20:00"});
    // Weekdays and times are expected as real arrays in the backup, unlike a record's attachments,
    // which stay a string holding "[]".
    plan["weekdays"] = {1, 5};
    ok("create_medication", {{"medication", plan}});
    // The clock has to be fixed before the dose is recorded: recorded_at and updated_at are taken
    // from it, and with the real time the expected text could not be written down.
    state_->now = [] { return std::chrono::system_clock::from_time_t(1709280000); };  // 2024-03-01T08:00Z
    // The dose gets its id from the plan and the scheduled time, "pa@2024-03-01T08:00", so the
    // expected text can name it.
    ok("record_dose", {{"medicationId", "pa"}, {"scheduledAt", "2024-03-01T08:00"}, {"status", "taken"}});

    const std::string expected = R"({
  "attachments": [],
  "dose_log": [
    {
      "id": "pa@2024-03-01T08:00",
      "medication_id": "pa",
      "recorded_at": "2024-03-01T08:00:00.000Z",
      "scheduled_at": "2024-03-01T08:00",
      "status": "taken",
      "updated_at": "2024-03-01T08:00:00.000Z"
    }
  ],
  "format_version": 5,
  "lab_panels": [],
  "lab_tests": [],
  "medical_records": [
    {
      "attachments": "[]",
      "content": "",
      "created_at": "2024-02-02T09:00:00.000Z",
      "date": "2024-02-02",
      "doctor": "",
      "hospital": "协和\"医院\"",
      "id": "ra",
      "member_id": "a",
      "record_type": "allergy",
      "title": "t-ra",
      "updated_at": "2024-02-02T09:00:00.000Z"
    }
  ],
  "medications": [
    {
      "as_needed": false,
      "created_at": "2024-03-01T07:00:00.000Z",
      "dose": "5 mg",
      "every_days": 1,
      "id": "pa",
      "member_id": "a",
      "name": "药-pa",
      "notes": "",
      "prescriber": "",
      "reason": "",
      "reminders": true,
      "source_record_id": "",
      "start_date": "2024-03-01",
      "stop_date": "",
      "stop_reason": "",
      "times": [
        "08:00",
        "20:00"
      ],
      "updated_at": "2024-03-01T07:00:00.000Z",
      "weekdays": [
        1,
        5
      ]
    }
  ],
  "members": [
    {
      "birth_date": "",
      "blood_type": "",
      "chronic_conditions": "",
      "created_at": "2024-02-01T00:00:00.000Z",
      "emergency_contact_name": "",
      "emergency_contact_phone": "",
      "emergency_contact_relationship": "",
      "gender": "male",
      "id": "b",
      "is_default": true,
      "name": "Bob",
      "relationship": "self",
      "rh_factor": "",
      "updated_at": "2024-02-01T00:00:00.000Z"
    },
    {
      "birth_date": "",
      "blood_type": "",
      "chronic_conditions": "",
      "created_at": "2024-01-01T00:00:00.000Z",
      "emergency_contact_name": "",
      "emergency_contact_phone": "",
      "emergency_contact_relationship": "",
      "gender": "male",
      "id": "a",
      "is_default": false,
      "name": "Ann",
      "relationship": "self",
      "rh_factor": "",
      "updated_at": "2024-01-01T00:00:00.000Z"
    }
  ],
  "recurring_items": [],
  "schedule_overrides": [],
  "vital_signs": [
    {
      "blood_sugar": null,
      "context": "",
      "created_at": "2024-04-01T08:00:00.000Z",
      "date": "2024-04-01",
      "diastolic": null,
      "heart_rate": null,
      "height": null,
      "id": "vb-new",
      "member_id": "b",
      "notes": "",
      "oxygen_saturation": null,
      "systolic": null,
      "temperature": null,
      "time": "",
      "updated_at": "2024-04-01T08:00:00.000Z",
      "weight": null
    },
    {
      "blood_sugar": null,
      "context": "",
      "created_at": "2024-01-05T08:00:00.000Z",
      "date": "2024-01-05",
      "diastolic": null,
      "heart_rate": null,
      "height": null,
      "id": "vb-old",
      "member_id": "b",
      "notes": "",
      "oxygen_saturation": null,
      "systolic": null,
      "temperature": null,
      "time": "",
      "updated_at": "2024-01-05T08:00:00.000Z",
      "weight": null
    },
    {
      "blood_sugar": null,
      "context": "",
      "created_at": "2024-03-01T08:00:00.000Z",
      "date": "2024-03-01",
      "diastolic": null,
      "heart_rate": null,
      "height": 170.5,
      "id": "va",
      "member_id": "a",
      "notes": "",
      "oxygen_saturation": null,
      "systolic": 120,
      "temperature": null,
      "time": "",
      "updated_at": "2024-03-01T08:00:00.000Z",
      "weight": 65.0
    }
  ]
})";
    // One comparison of the whole text: unset numbers must appear as null and unset texts as "",
    // not be left out.
    EXPECT_EQ(ok("export_data").get<std::string>(), expected);
}

// A backup must hold every row or not be made: rows the lists leave out (a
// member row the strict reader refuses, a measurement whose member is gone)
// make the export fail and say what could not be read.
TEST_F(CommandTest, AnExportThatCannotReadEveryRowFailsAndSaysSo) {
    set_up_password();
    ok("create_member", {{"member", member_json("a", "Ann", true, "2024-01-01T00:00:00.000Z")}});
    ok("create_member", {{"member", member_json("b", "Bob", false, "2024-02-01T00:00:00.000Z")}});
    ok("create_vital", {{"vital", vital_json("va", "a", "2024-03-01")}});
    ok("create_vital", {{"vital", vital_json("vb", "b", "2024-03-01")}});
    ok("create_record", {{"record", record_json("rb", "b", "allergy", "2024-03-01")}});
    // Shows that the undamaged database exports, so the failures below come from the damage alone.
    ASSERT_TRUE(call("export_data").ok);

    struct Case {
        const char* damage;
        const char* repair;
        const char* text;
    };
    // Each damage makes one of two rows unreadable, hence "2 rows, only 1 read" in each message.
    // In the first case Bob's measurement and record depend on the broken member row, yet the
    // message names the members. In the last, the orphan joins the record "rb" and belongs to a
    // member that does not exist.
    const Case cases[] = {
        {"UPDATE family_members SET is_default='yes' WHERE id='b'",
         "UPDATE family_members SET is_default=0 WHERE id='b'",
         "数据库错误: 无法读取全部家庭成员（共 2 条，只读出 1 条），未生成备份"},
        {"UPDATE vital_signs SET height='tall' WHERE id='va'",
         "UPDATE vital_signs SET height=NULL WHERE id='va'",
         "数据库错误: 无法读取全部体征记录（共 2 条，只读出 1 条），未生成备份"},
        {"INSERT INTO medical_records (id, member_id, record_type, title, date, hospital, doctor, content, "
         "attachments, created_at, updated_at) VALUES ('orphan', 'gone', 'allergy', 't', 'd', '', '', '', "
         "'[]', 't', 't')",
         "DELETE FROM medical_records WHERE id='orphan'",
         "数据库错误: 无法读取全部病历记录（共 2 条，只读出 1 条），未生成备份"},
    };
    // A connection of its own to the same database file, since these rows have to get in without
    // passing through the application's commands.
    RawConnection raw(dir_.file("kinfolio.db"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        raw.exec(c.damage);
        // Non-fatal, so the repair below runs even when the message is wrong and the next case
        // does not start with two damages.
        EXPECT_EQ(error("export_data"), c.text);
        // Undoes exactly this damage. Left in place, it could be what the next export reports, and
        // the later cases would no longer test their own row.
        raw.exec(c.repair);
    }
    // The lists still show what they can read.
    raw.exec("UPDATE family_members SET is_default='yes' WHERE id='b'");
    // Ann alone is listed and the call succeeds: the same damaged row that stops an export is only
    // skipped here.
    EXPECT_EQ(ok("get_all_members").size(), 1u);
}

}  // namespace
}  // namespace kinfolio::testing
