/*
 * Runs the commands as the page would and checks that each JSON answer has the type its table row
 * declares. Contract turns the field descriptions into a lookup of records and word lists, and
 * mismatch walks a value and a type string together until they differ. The long test is one story
 * in a fixed order: what early steps store, later steps list, preview, delete and put back. It
 * counts the names it called and at the end wants every row of the table among them. The second
 * test feeds the checker wrong values, as a checker that accepted everything would prove nothing.
 */
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/reports.h"
#include "command_fixture.h"
#include "commands/attachment_commands.h"
#include "commands/command_table.h"
#include "commands/reminder_commands.h"
#include "commands/safety_copy_commands.h"
#include "commands/wire_types.h"
#include "db/deleted_items.h"
#include "labs/lab_catalogue.h"
#include "labs/lab_text_parser.h"
#include "models/due_records.h"
#include "models/field_rules.h"
#include "models/record_fields.h"
#include "models/search_hit.h"
#include "preview/sample_files.h"

namespace kinfolio::testing {
namespace {

using nlohmann::json;

// What the page's contract says a value of each named type looks like: a
// record's keys with their types, a word list's words.
class Contract {
public:
    // The order of these calls does not matter, since mismatch looks a nested type up by name when
    // it meets it. A type that a row or a field mentions but that is neither added here nor a word
    // list makes mismatch answer "the contract has no type ...".
    Contract() {
        add<FamilyMember>();
        add<VitalSign>();
        add<MedicalRecord>();
        add<Medication>();
        add<DoseRecord>();
        add<DoseLogEntry>();
        add<AppSettings>();
        add<LabResult>();
        add<LabPanel>();
        add<LabTestUnit>();
        add<AddedLabTest>();
        add<labs::LabUnit>();
        add<labs::LabTest>();
        add<labs::LabTemplate>();
        add<labs::LabCatalogue>();
        add<labs::ParsedLabResult>();
        add<HealthSummary>();
        add<MemberPreview>();
        add<ReplaceLoss>();
        add<BackupPreview>();
        add<RestoreCounts>();
        add<RestoreSummary>();
        add<commands::SafetyCopyListing>();
        add<Attachment>();
        add<commands::AttachmentContent>();
        add<RenderedImage>();
        add<AttachmentUsage>();
        add<DeletedItem>();
        add<RecurringItem>();
        add<DueItem>();
        add<commands::ReminderStatus>();
        add<SearchHit>();
        for (const rules::ValueList* list : rules::kValueLists) {
            words_[std::string(list->name)] = {list->values.begin(), list->values.end()};
        }
        for (const rules::ValueList* list : rules::kDueValueLists) {
            words_[std::string(list->name)] = {list->values.begin(), list->values.end()};
        }
    }

    // Why `value` is not of `type` (the contract's notation), or "" when it is.
    std::string mismatch(const json& value, std::string_view type) const {
        // The suffix counts only at the very end. In "VitalSign | null" the bar is at 9 and 9 + 7
        // is the whole length, 16. In "(number | null)[]" it is at 7, and 14 is not 17, so that
        // type goes on to the list branch with its null still inside the brackets.
        if (const auto bar = type.rfind(" | null"); bar != std::string_view::npos && bar + 7 == type.size()) {
            return value.is_null() ? "" : mismatch(value, type.substr(0, bar));
        }
        if (type.ends_with("[]")) {
            // "(number | null)[]" loses its last two characters, then its brackets, and leaves
            // "number | null" for the items.
            std::string_view element = type.substr(0, type.size() - 2);
            if (element.starts_with('(')) {
                element = element.substr(1, element.size() - 2);
            }
            if (!value.is_array()) {
                return "not a list: " + value.dump();
            }
            // An empty list fits whatever its element type is, even an unknown one. A list command
            // therefore proves its element type only if rows are stored when it is called.
            for (const json& item : value) {
                if (auto why = mismatch(item, element); !why.empty()) {
                    return why;
                }
            }
            return "";
        }
        if (type == "null") {
            return value.is_null() ? "" : "not null: " + value.dump();
        }
        if (type == "boolean") {
            return value.is_boolean() ? "" : "not a boolean: " + value.dump();
        }
        if (type == "number") {
            return value.is_number() ? "" : "not a number: " + value.dump();
        }
        if (type == "string") {
            return value.is_string() ? "" : "not a string: " + value.dump();
        }
        // Word lists are asked before records, so a name present in both maps would be read as a
        // word list.
        if (const auto list = words_.find(std::string(type)); list != words_.end()) {
            // is_string has to come first: get<std::string>() throws on a value of another kind.
            const bool listed =
                value.is_string() &&
                std::ranges::find(list->second, value.get<std::string>()) != list->second.end();
            return listed ? "" : std::string(type) + " does not hold " + value.dump();
        }
        const auto record = records_.find(std::string(type));
        if (record == records_.end()) {
            return "the contract has no type " + std::string(type);
        }
        // The equal count, together with finding each declared key below, leaves no room for an
        // extra key in the answer.
        if (!value.is_object() || value.size() != record->second.size()) {
            return "not a " + std::string(type) + ": " + value.dump();
        }
        for (const auto& [key, field_type] : record->second) {
            // Must precede value[key]: on a const json, operator[] with an absent key is undefined
            // and does not return null.
            if (!value.contains(key)) {
                return std::string(type) + " without " + key;
            }
            // Each level puts its own name in front on the way back, so the text reads as a path
            // to the value: a wrong blood type starts with "FamilyMember.blood_type: ".
            if (auto why = mismatch(value[key], field_type); !why.empty()) {
                return std::string(type) + "." + key + ": " + why;
            }
        }
        return "";
    }

private:
    // Files a record's fields under its described name. operator[] reuses an existing entry, so
    // adding one type twice would list its fields twice and the count check in mismatch would then
    // refuse its values.
    template <typename Record>
    void add() {
        auto& fields = records_[std::string(Description<Record>::name)];
        for_each_field<Record>([&](const auto& field) {
            fields.emplace_back(field.name, commands::wire::field_type_of(field));
        });
    }

    // For each record name, its keys paired with their types in the notation mismatch reads, so a
    // field's type may itself name a record, a list or a nullable type.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> records_;
    // Holds views of the words, not copies, so the lists they come from must outlive the Contract.
    std::map<std::string, std::vector<std::string_view>> words_;
};

// Finds a table row by its exact name. The name has to be one the table holds, because the
// position found is dereferenced as it is.
const commands::CommandEntry& row(std::string_view name) {
    const auto table = commands::command_table();
    return *std::ranges::find(table, name, &commands::CommandEntry::name);
}

// Every command answers a value of the type its row declares to the page.
TEST_F(CommandTest, EveryAnswerHasTheTypeItsRowDeclares) {
    const Contract contract;
    std::map<std::string, int, std::less<>> answered;
    // Runs the command once per call and returns nothing, so where a later step needs the answer
    // itself the command is called again through ok. A command that fails is already reported by
    // ok, whose null then goes through the type check as well.
    auto check = [&](const std::string& name, const json& args = json::object()) {
        const json answer = ok(name, args);
        EXPECT_EQ(contract.mismatch(answer, row(name).answer()), "") << name << " answered " << answer.dump();
        ++answered[name];
    };
    // The order matters: a password must be set before unlock can succeed, and the session must be
    // unlocked before the guarded commands that follow. The password is changed to itself.
    check("check_has_master_password");
    check("setup_master_password", {{"password", "secret"}});
    check("lock");
    check("unlock", {{"password", "secret"}});
    check("change_master_password", {{"oldPassword", "secret"}, {"newPassword", "secret"}});

    json member = member_json("m1", "Ann", true, "2024-01-01T00:00:00.000Z");
    member["blood_type"] = "AB";
    // A measurement that is not sent can come back as null, which would try only the null half of
    // its type. One whole number, one fraction and one word are therefore filled in.
    json vital = vital_json("v1", "m1", "2024-03-01");
    vital["systolic"] = 120;
    vital["temperature"] = 36.6;
    vital["context"] = "fasting";
    const json record = record_json("r1", "m1", "allergy", "2024-01-10");
    check("create_member", {{"member", member}});
    check("update_member", {{"member", member}});
    check("get_all_members");
    check("create_vital", {{"vital", vital}});
    check("update_vital", {{"vital", vital}});
    check("get_vitals", {{"memberId", "m1"}});
    check("create_record", {{"record", record}});
    check("update_record", {{"record", record}});
    check("get_records", {{"memberId", "m1"}, {"recordType", ""}});
    // Two times a day on weekdays 1 and 3; the dose log count below depends on both.
    json plan = medication_json("p1", "m1", "2024-01-01", {"08:00", "20:00"});
    plan["weekdays"] = {1, 3};
    check("create_medication", {{"medication", plan}});
    check("update_medication", {{"medication", plan}});
    check("get_medications", {{"memberId", "m1"}});
    check("record_dose", {{"medicationId", "p1"}, {"scheduledAt", "2024-01-01T08:00"}, {"status", "taken"}});
    check("get_dose_log", {{"memberId", "m1"}, {"from", "2024-01-01"}, {"to", "2024-01-10"}});
    // 2024-01-01 is a Monday, so weekdays 1 and 3 fall on the 1st, 3rd, 8th and 10th. Four days
    // with two times each give 8, with both end dates included and the dose recorded above being
    // one of the 8, not a ninth.
    EXPECT_EQ(ok("get_dose_log", {{"memberId", "m1"}, {"from", "2024-01-01"}, {"to", "2024-01-10"}}).size(),
              8u);
    // "t-r1" is the title record_json builds from the id r1.
    check("search", {{"text", "t-r1"}, {"memberId", ""}});
    EXPECT_EQ(ok("search", {{"text", "t-r1"}, {"memberId", "m1"}}).size(), 1u);
    check("get_summary", {{"memberId", "m1"}});
    json panel = lab_panel_json("lp1", "m1", "2024-03-02");
    check("create_lab_panel", {{"panel", panel}});
    // Now names a stored record, where the created panel had an empty record_id.
    panel["record_id"] = "r1";
    check("update_lab_panel", {{"panel", panel}});
    check("get_lab_panels", {{"memberId", "m1"}});
    check("add_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}});
    check("update_lab_test", {{"test", lab_test_json("t1", "同型半胱氨酸", "HCY")}});
    check("get_lab_catalogue");
    // Parsed while t1 is still stored, the last line using its abbreviation and unit. The lines
    // differ on purpose: one has a range and an arrow, one has no result in it, and one has a
    // value without a range.
    check("parse_lab_text", {{"text", "总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑\n无关的一行\nHCY 18 μmol/L"}});
    check("parse_lab_text", {{"text", "白细胞 WBC 30 /μL"}, {"title", "尿常规"}});
    check("delete_lab_test", {{"id", "t1"}});
    const json recurring = {{"id", "c1"},
                            {"member_id", "m1"},
                            {"title", "牙科检查"},
                            {"every_months", 6},
                            {"in_month", 0},
                            {"start_date", "2024-02-01"},
                            {"created_at", "2024-01-01T00:00:00.000Z"},
                            {"updated_at", "2024-01-01T00:00:00.000Z"}};
    check("create_recurring_item", {{"item", recurring}});
    check("update_recurring_item", {{"item", recurring}});
    check("get_recurring_items", {{"memberId", "m1"}});
    check("set_schedule_override", {{"memberId", "m1"},
                                    {"itemKey", "schedule:乙肝:1"},
                                    {"notApplicable", true},
                                    {"dueDate", ""},
                                    {"updatedAt", "2024-01-02T00:00:00.000Z"}});
    // Read between storing and deleting the recurring item, so there is something that can fall
    // due.
    check("get_due_items", {{"memberId", ""}});
    check("delete_recurring_item", {{"id", "c1"}});
    check("save_settings", {{"settings", {{"auto_lock_minutes", 9}, {"default_member_id", "m1"}}}});
    check("get_settings");
    check("export_encrypted_backup", {{"password", "backup"}});

    const std::string pdf = base64_of(sample_pdf(1));
    check("add_attachment",
          {{"recordId", "r1"}, {"fileName", "报告.pdf"}, {"mimeType", "application/pdf"}, {"data", pdf}});
    // "AAAA" decodes to three zero bytes: a file sent as a picture whose content is none.
    check("add_attachment",
          {{"recordId", "r1"}, {"fileName", "x.png"}, {"mimeType", "image/png"}, {"data", "AAAA"}});
    const json files = ok("list_attachments", {{"recordId", "r1"}});
    check("list_attachments", {{"recordId", "r1"}});
    // ASSERT stops the test here, because both positions are indexed below and a const json does
    // not check its bounds.
    ASSERT_EQ(files.size(), 2U);
    check("get_attachment", {{"id", files[0]["id"]}});
    check("get_attachment_preview", {{"id", files[0]["id"]}});  // a picture
    check("get_attachment_preview", {{"id", files[1]["id"]}});  // null
    check("get_attachment_page", {{"id", files[0]["id"]}, {"page", 0}});
    check("get_attachment_usage");
    check("delete_attachment", {{"id", files[1]["id"]}});

    // The answer is a JSON string that itself holds the backup text, which the next commands take
    // as an argument. It is merged back into the database it came from, so its rows are already
    // there.
    const std::string backup = ok("export_data");
    check("export_data");
    check("preview_backup", {{"backup", backup}});
    check("restore_backup", {{"backup", backup}, {"mode", "merge"}});
    check("list_safety_copies");
    const json copies = ok("list_safety_copies");
    // Listed after restore_backup, and needed non-empty because read_safety_copy wants the name of
    // an existing copy.
    ASSERT_FALSE(copies.empty());
    check("read_safety_copy", {{"fileName", copies[0]["file_name"]}});

    check("delete_medication", {{"id", "p1"}});
    check("delete_lab_panel", {{"id", "lp1"}});
    // Must be set before the switch is turned on, so that the command works with an autostart
    // entry inside the temporary directory.
    state_->autostart.user_entry = dir_.path() / "autostart" / "entry.desktop";
    check("set_background_reminders", {{"enabled", true}});
    check("get_reminder_status");

    check("delete_record", {{"id", "r1"}});
    check("delete_vital", {{"id", "v1"}});
    check("list_deleted_items");
    const json deleted = ok("list_deleted_items");
    // The measurement, the record, the lab panel (its row in the item) and the plan.
    ASSERT_EQ(deleted.size(), 4u);
    // The last deleted comes first. The plan, the panel, the record and the measurement were
    // deleted in that order, so the list runs from the measurement at 0 to the plan at 3.
    EXPECT_EQ(deleted[2]["kind"], "lab_panel");
    EXPECT_EQ(deleted[3]["kind"], "medication");
    // The ids come from the list read once above, so they stay right while the stored list
    // shrinks. The panel is put back after the record it names has been discarded, and that must
    // still succeed.
    check("restore_deleted_item", {{"id", deleted[0]["id"]}});
    check("discard_deleted_item", {{"id", deleted[1]["id"]}});
    check("restore_deleted_item", {{"id", deleted[2]["id"]}});
    check("restore_deleted_item", {{"id", deleted[3]["id"]}});  // the plan, deleted first
    check("delete_member", {{"id", "m1"}});
    // A second look at the list, now that it holds a deleted member.
    check("list_deleted_items");
    // Has to stay last, since wiping also locks and later guarded commands would be refused.
    check("wipe_all_data");

    for (const commands::CommandEntry& entry : commands::command_table()) {
        EXPECT_TRUE(answered.contains(entry.name)) << entry.name << " was not checked";
    }
}

// The checker above refuses what the contract does not allow.
TEST(ContractCheckerTest, RefusesValuesOfAnotherShape) {
    const Contract contract;
    const json member = member_json("m1", "Ann", true, "2024-01-01T00:00:00.000Z");
    struct Case {
        json value;
        std::string type;
        bool fits;
    };
    // member_json gives 7 keys; the 6 here and updated_at make the 14 a FamilyMember has. An empty
    // blood type fits, so the word list holds the empty word, while "C" below is refused.
    json full_member = member;
    for (const char* key : {"blood_type", "rh_factor", "chronic_conditions", "emergency_contact_name",
                            "emergency_contact_relationship", "emergency_contact_phone"}) {
        full_member[key] = "";
    }
    full_member["updated_at"] = "2024-01-01T00:00:00.000Z";
    json bad_blood = full_member;
    bad_blood["blood_type"] = "C";
    // Each false case ends in a different branch of mismatch or at a different depth. The null for
    // "VitalSign | null" is accepted before VitalSign is looked up, and the unknown type shows
    // that a misspelt type name in a row cannot pass unnoticed for a value like 1.
    const std::vector<Case> cases = {
        {nullptr, "null", true},
        {json::array(), "FamilyMember[]", true},
        {json::array({full_member}), "FamilyMember[]", true},
        {json::array({member}), "FamilyMember[]", false},  // keys missing
        {json::array({bad_blood}), "FamilyMember[]", false},
        {full_member, "VitalSign", false},
        {nullptr, "VitalSign | null", true},
        {"text", "boolean", false},
        {json::array({1, nullptr}), "(number | null)[]", true},
        {"merge", "RestoreMode", true},
        {"overwrite", "RestoreMode", false},
        {1, "NoSuchType", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contract.mismatch(c.value, c.type).empty(), c.fits) << c.type << " " << c.value.dump();
    }
}

}  // namespace
}  // namespace kinfolio::testing
