/*
 * Pins the exact text of the plain export, layout included. Both tests set a password, run
 * commands through the fixture and compare the whole returned string, so a change in indentation,
 * key order, row order or number format fails them. One covers the database without rows, the
 * other a small family with readings and a record.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "command_fixture.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

TEST_F(CommandTest, ExportOfAnEmptyDatabaseIsFiveLines) {
    set_up_password();
    // Empty tables still appear as [] on one line, and the text ends at the closing brace with no
    // newline.
    EXPECT_EQ(ok("export_data").get<std::string>(),
              "{\n"
              "  \"medical_records\": [],\n"
              "  \"members\": [],\n"
              "  \"vital_signs\": []\n"
              "}");
}

TEST_F(CommandTest, ExportWritesSortedKeysMembersInListOrderAndChildrenGroupedByMember) {
    set_up_password();
    // The default member is created last but comes first.
    ok("create_member", {{"member", member_json("a", "Ann", false, "2024-01-01T00:00:00.000Z")}});
    ok("create_member", {{"member", member_json("b", "Bob", true, "2024-02-01T00:00:00.000Z")}});
    json heights = vital_json("va", "a", "2024-03-01");
    heights["height"] = 170.5;
    // Set as an integer but exported as 65.0, because weight is a floating-point field; systolic
    // is an integer field, so its 120 stays 120. Readings left unset are written as null, not
    // omitted.
    heights["weight"] = 65;
    heights["systolic"] = 120;
    ok("create_vital", {{"vital", heights}});
    // Bob's readings are created oldest first but expected newest first. Ann's, dated 2024-03-01,
    // still follows Bob's of 2024-01-05: the order of members decides first, and the date only
    // within one member.
    ok("create_vital", {{"vital", vital_json("vb-old", "b", "2024-01-05")}});
    ok("create_vital", {{"vital", vital_json("vb-new", "b", "2024-04-01")}});
    json record = record_json("ra", "a", "allergy", "2024-02-02");
    record["hospital"] = "协和\"医院\"";
    ok("create_record", {{"record", record}});

    const std::string expected = R"({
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
  "members": [
    {
      "birth_date": "",
      "created_at": "2024-02-01T00:00:00.000Z",
      "gender": "male",
      "id": "b",
      "is_default": true,
      "name": "Bob",
      "relationship": "self"
    },
    {
      "birth_date": "",
      "created_at": "2024-01-01T00:00:00.000Z",
      "gender": "male",
      "id": "a",
      "is_default": false,
      "name": "Ann",
      "relationship": "self"
    }
  ],
  "vital_signs": [
    {
      "blood_sugar": null,
      "created_at": "2024-04-01T08:00:00.000Z",
      "date": "2024-04-01",
      "diastolic": null,
      "heart_rate": null,
      "height": null,
      "id": "vb-new",
      "member_id": "b",
      "notes": "",
      "systolic": null,
      "weight": null
    },
    {
      "blood_sugar": null,
      "created_at": "2024-01-05T08:00:00.000Z",
      "date": "2024-01-05",
      "diastolic": null,
      "heart_rate": null,
      "height": null,
      "id": "vb-old",
      "member_id": "b",
      "notes": "",
      "systolic": null,
      "weight": null
    },
    {
      "blood_sugar": null,
      "created_at": "2024-03-01T08:00:00.000Z",
      "date": "2024-03-01",
      "diastolic": null,
      "heart_rate": null,
      "height": 170.5,
      "id": "va",
      "member_id": "a",
      "notes": "",
      "systolic": 120,
      "weight": 65.0
    }
  ]
})";
    EXPECT_EQ(ok("export_data").get<std::string>(), expected);
}

}  // namespace
}  // namespace kinfolio::testing
