/*
 * Checks the JSON readers and writers of family members, vital signs, medical records and
 * settings. The main table changes one key of a valid document, reads the document into a record
 * and writes it back, then compares either the error text or that key's written value. The other
 * tests fix the exact text the writers produce, including field order, and check that a written
 * record reads back equal. Error texts are compared word for word, so rewording a message in the
 * readers means changing it here too.
 */
#include "models/records_json.h"
#include "models/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace kinfolio {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Selects both the base document and the reader of a case, so a new value needs a branch in
// base_document and in read_and_write.
enum class Reader { Member, Vital, Record, Settings };

// Each document must be accepted as it stands, so that a case's outcome comes from its one changed
// key. Several optional keys, such as a vital's time or a member's blood_type, are left out here
// and take their defaults.
json base_document(Reader reader) {
    switch (reader) {
        case Reader::Member:
            return json::parse(
                R"({"id":"m1","name":"张三","gender":"male","birth_date":"","relationship":"self",
                               "is_default":false,"created_at":"2024-01-01T08:00:00.000Z"})");
        case Reader::Vital:  // no measurement keys at all
            return json::parse(R"({"id":"v1","member_id":"m1","date":"2024-03-01","notes":"",
                               "created_at":"2024-03-01T08:00:00.000Z"})");
        case Reader::Record:
            return json::parse(
                R"({"id":"r1","member_id":"m1","record_type":"allergy","title":"花粉","date":"2024-03-01",
                               "hospital":"","doctor":"","content":"","attachments":"[]",
                               "created_at":"2024-03-01T08:00:00.000Z","updated_at":"2024-03-01T08:00:00.000Z"})");
        case Reader::Settings:
            return json::parse(R"({"auto_lock_minutes":5,"default_member_id":""})");
    }
    // For a value outside the enum this gives a null document, which is not an object and so is
    // refused by the readers.
    return {};
}

// Reads `document` with the reader and writes the record back.
std::expected<ordered_json, std::string> read_and_write(Reader reader, const json& document) {
    // The lambda is generic because each reader returns an expected of a different record type. A
    // reader's error is passed on unchanged, so the table can compare its exact words.
    const auto write = [](const auto& read) -> std::expected<ordered_json, std::string> {
        if (!read) {
            return std::unexpected(read.error());
        }
        // ordered_json keeps the keys in the order they were written. Plain json would sort them,
        // and the whole-text comparison of a vital without measurements would no longer show the
        // writer's order.
        return ordered_json::parse(json_text::to_text(*read));
    };
    switch (reader) {
        case Reader::Member:
            return write(member_from_json(document));
        case Reader::Vital:
            return write(vital_from_json(document));
        case Reader::Record:
            return write(record_from_json(document));
        case Reader::Settings:
            return write(settings_from_json(document));
    }
    return std::unexpected("unknown reader");
}

// Neither marker is valid JSON, so neither can be mistaken for a case's real value or for a dumped
// result.
constexpr const char* kErase = "<erase>";
constexpr const char* kNotWritten = "<not written>";

struct ReaderCase {
    Reader reader;
    const char* key;    // the key the case changes
    const char* value;  // its new JSON value, or kErase to remove the key
    bool accepted;
    const char* expected;  // accepted: the key's value written back (or kNotWritten); rejected: the error
};

// These messages name their key, so k32 fits only cases on systolic and k64 only cases on
// auto_lock_minutes.
const char* const k32 = "字段“systolic”须为 32 位整数";
const char* const k64 = "字段“auto_lock_minutes”须为 64 位整数";

// Values are raw JSON text, so a string carries its own quotes: "70" is a number, "\"70\"" a
// string. Expected values are dumps of what was written, so a height of 170 returns as 170.0. The
// type counts as well as the amount: 120.0 is refused for an integer field. 18446744073709551615
// is the largest unsigned 64-bit integer; as a double it rounds up by one and is written
// 1.8446744073709552e+19. 9223372036854775808 is one more than a signed 64-bit integer can hold,
// so it must be refused, not wrapped to a negative number.
const ReaderCase kReaderCases[] = {
    // 32-bit integers: JSON integers in range only (nlohmann reads 1e2 as a float).
    {Reader::Vital, "systolic", "120", true, "120"},
    {Reader::Vital, "systolic", "-2147483648", true, "-2147483648"},
    {Reader::Vital, "systolic", "2147483647", true, "2147483647"},
    {Reader::Vital, "systolic", "2147483648", false, k32},
    {Reader::Vital, "systolic", "-2147483649", false, k32},
    {Reader::Vital, "systolic", "3000000000", false, k32},
    {Reader::Vital, "systolic", "120.5", false, k32},
    {Reader::Vital, "systolic", "120.0", false, k32},
    {Reader::Vital, "diastolic", "1e2", false, "字段“diastolic”须为 32 位整数"},
    {Reader::Vital, "heart_rate", "\"70\"", false, "字段“heart_rate”须为 32 位整数"},
    {Reader::Vital, "heart_rate", "null", true, "null"},
    // Floats: any JSON number, an integer taken as the equal float.
    {Reader::Vital, "height", "170", true, "170.0"},
    {Reader::Vital, "weight", "64.25", true, "64.25"},
    {Reader::Vital, "blood_sugar", "18446744073709551615", true, "1.8446744073709552e+19"},
    {Reader::Vital, "height", "\"170\"", false, "字段“height”须为数字"},
    {Reader::Vital, "weight", "true", false, "字段“weight”须为数字"},
    // Texts are required and must be strings, even where the column has a default.
    {Reader::Vital, "notes", kErase, false, "缺少字段“notes”"},
    {Reader::Vital, "notes", "null", false, "字段“notes”须为文本"},
    {Reader::Vital, "date", "20240301", false, "字段“date”须为文本"},
    {Reader::Record, "attachments", kErase, false, "缺少字段“attachments”"},
    {Reader::Record, "attachments", "[]", false, "字段“attachments”须为文本"},
    {Reader::Record, "title", "\"\"", true, "\"\""},
    {Reader::Member, "name", "5", false, "字段“name”须为文本"},
    // is_default: a JSON boolean only.
    {Reader::Member, "is_default", "true", true, "true"},
    {Reader::Member, "is_default", "1", false, "字段“is_default”须为 true 或 false"},
    {Reader::Member, "is_default", kErase, false, "缺少字段“is_default”"},
    // Fields added later: missing (an older caller or backup) or null reads as ""; the rest must pass their
    // rule.
    {Reader::Vital, "time", kErase, true, "\"\""},
    {Reader::Vital, "time", "null", true, "\"\""},
    {Reader::Vital, "time", "\"00:00\"", true, "\"00:00\""},
    {Reader::Vital, "time", "\"23:59\"", true, "\"23:59\""},
    {Reader::Vital, "time", "\"24:00\"", false, "字段“time”：时间须为 00:00 到 23:59 之间的“时:分”，或留空"},
    {Reader::Vital, "time", "\"12:60\"", false, "字段“time”：时间须为 00:00 到 23:59 之间的“时:分”，或留空"},
    {Reader::Vital, "time", "\"7:30\"", false, "字段“time”：时间须为 00:00 到 23:59 之间的“时:分”，或留空"},
    {Reader::Vital, "time", "\"07:30:00\"", false,
     "字段“time”：时间须为 00:00 到 23:59 之间的“时:分”，或留空"},
    {Reader::Vital, "time", "\"０７:３０\"", false,
     "字段“time”：时间须为 00:00 到 23:59 之间的“时:分”，或留空"},
    {Reader::Vital, "time", "730", false, "字段“time”须为文本"},
    {Reader::Vital, "context", "\"after_meal\"", true, "\"after_meal\""},
    {Reader::Vital, "context", "\"\"", true, "\"\""},
    {Reader::Vital, "context", "\"餐后\"", false,
     "字段“context”：测量情境须为空腹、餐后、睡前、其他之一，或留空"},
    {Reader::Vital, "context", "\"Fasting\"", false,
     "字段“context”：测量情境须为空腹、餐后、睡前、其他之一，或留空"},
    {Reader::Vital, "temperature", "37.5", true, "37.5"},
    {Reader::Vital, "oxygen_saturation", "97", true, "97.0"},
    {Reader::Vital, "oxygen_saturation", "\"97\"", false, "字段“oxygen_saturation”须为数字"},
    {Reader::Member, "blood_type", kErase, true, "\"\""},
    {Reader::Member, "blood_type", "\"AB\"", true, "\"AB\""},
    {Reader::Member, "blood_type", "\"ab\"", false,
     "字段“blood_type”：血型须为 A、B、AB、O 之一，或留空（未知）"},
    {Reader::Member, "blood_type", "\"AB+\"", false,
     "字段“blood_type”：血型须为 A、B、AB、O 之一，或留空（未知）"},
    {Reader::Member, "rh_factor", "\"negative\"", true, "\"negative\""},
    {Reader::Member, "rh_factor", "\"-\"", false,
     "字段“rh_factor”：Rh 血型须为阳性、阴性之一，或留空（未知）"},
    {Reader::Member, "emergency_contact_phone", "\"138 0000 0000\"", true, "\"138 0000 0000\""},
    // Open word lists (what the page offers) are not checked: older rows keep any text.
    {Reader::Member, "gender", "\"unknown\"", true, "\"unknown\""},
    {Reader::Member, "relationship", "\"grandparent\"", true, "\"grandparent\""},
    {Reader::Record, "record_type", "\"dental\"", true, "\"dental\""},
    {Reader::Record, "record_type", "5", false, "字段“record_type”须为文本"},
    {Reader::Member, "chronic_conditions", "5", false, "字段“chronic_conditions”须为文本"},
    // Unknown keys are ignored and not written back.
    {Reader::Member, "nickname", "\"小张\"", true, kNotWritten},
    // auto_lock_minutes: a JSON integer within 64 bits.
    {Reader::Settings, "auto_lock_minutes", "9223372036854775807", true, "9223372036854775807"},
    {Reader::Settings, "auto_lock_minutes", "-9223372036854775808", true, "-9223372036854775808"},
    {Reader::Settings, "auto_lock_minutes", "9223372036854775808", false, k64},
    {Reader::Settings, "auto_lock_minutes", "5.0", false, k64},
    {Reader::Settings, "auto_lock_minutes", "\"5\"", false, k64},
    {Reader::Settings, "auto_lock_minutes", kErase, false, "缺少字段“auto_lock_minutes”"},
    {Reader::Settings, "default_member_id", kErase, false, "缺少字段“default_member_id”"},
    // lock_on_desktop_lock: added later, so optional (missing = its default, on); a JSON boolean only.
    {Reader::Settings, "lock_on_desktop_lock", kErase, true, "true"},
    {Reader::Settings, "lock_on_desktop_lock", "false", true, "false"},
    {Reader::Settings, "lock_on_desktop_lock", "1", false, "字段“lock_on_desktop_lock”须为 true 或 false"},
};

TEST(RecordsJsonTest, ReadersAcceptAndRejectFieldValues) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        json document = base_document(c.reader);
        if (std::string(c.value) == kErase) {
            // Erasing a key the base document does not have changes nothing, so the missing-key
            // cases for time, blood_type and lock_on_desktop_lock run on the base document itself.
            document.erase(c.key);
        } else {
            // Assigning by key replaces a value or adds a new one, which is how optional and
            // unknown keys such as nickname get into the document.
            document[c.key] = json::parse(c.value);
        }
        const auto written = read_and_write(c.reader, document);
        // An unexpected acceptance or rejection ends the whole test here, because the branches
        // below call error() or dereference the result according to c.accepted. The message shows
        // whichever of the two the result holds.
        ASSERT_EQ(written.has_value(), c.accepted) << (written ? written->dump() : written.error());
        if (!c.accepted) {
            EXPECT_EQ(written.error(), c.expected);
        } else if (std::string(c.expected) == kNotWritten) {
            // The result is const, and [] on a const nlohmann object requires the key to exist. A
            // key that should be absent is therefore tested with contains, and the other accepted
            // cases need a key that the writer puts out.
            EXPECT_FALSE(written->contains(c.key));
        } else {
            EXPECT_EQ((*written)[c.key].dump(), c.expected);
        }
    }
}

// The document's type is checked before its fields: an empty array or null must give the message
// about the whole object, not one about a missing field.
TEST(RecordsJsonTest, ReadersRejectDocumentsThatAreNotObjects) {
    for (const char* text : {"[]", "null", "\"m1\"", "5"}) {
        const json document = json::parse(text);
        EXPECT_EQ(member_from_json(document).error(), "家庭成员须为 JSON 对象");
        EXPECT_EQ(vital_from_json(document).error(), "体征记录须为 JSON 对象");
        EXPECT_EQ(record_from_json(document).error(), "病历记录须为 JSON 对象");
        EXPECT_EQ(settings_from_json(document).error(), "设置须为 JSON 对象");
    }
}

// A reading given without updated_at (an older caller or backup) reads as
// last saved when it was made.
TEST(RecordsJsonTest, VitalWithoutMeasurementsIsWrittenWithEightNulls) {
    const auto written = read_and_write(Reader::Vital, base_document(Reader::Vital));
    ASSERT_TRUE(written.has_value()) << written.error();
    // Absent readings are written as null rather than dropped, so the output has the same keys
    // whatever was measured. The fields added later, from temperature on, follow created_at, and
    // an absent time or context is written as an empty string.
    EXPECT_EQ(
        written->dump(),
        R"({"id":"v1","member_id":"m1","date":"2024-03-01","height":null,"weight":null,"systolic":null,)"
        R"("diastolic":null,"heart_rate":null,"blood_sugar":null,"notes":"","created_at":"2024-03-01T08:00:00.000Z",)"
        R"("temperature":null,"oxygen_saturation":null,"time":"","context":"",)"
        R"("updated_at":"2024-03-01T08:00:00.000Z"})");
}

// An update time that is given is kept; one left out or empty is the creation time.
TEST(RecordsJsonTest, AMissingOrEmptyUpdateTimeIsTheCreationTime) {
    struct Case {
        json updated_at;  // null: left out
        std::string read;
    };
    // Both documents have the creation time "c", so reading "c" shows the fallback and "u" shows a
    // given value being kept. Such letters pass because the readers do not check the form of these
    // times.
    const Case cases[] = {{nullptr, "c"}, {"", "c"}, {"u", "u"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updated_at.dump());
        json member = {{"id", "m"},
                       {"name", "N"},
                       {"gender", "male"},
                       {"birth_date", ""},
                       {"relationship", "self"},
                       {"is_default", false},
                       {"created_at", "c"}};
        json vital = {
            {"id", "v"}, {"member_id", "m"}, {"date", "2024-01-01"}, {"notes", ""}, {"created_at", "c"}};
        // A null here stands for leaving the key out, so the readers are not handed a JSON null by
        // this test.
        if (!c.updated_at.is_null()) {
            member["updated_at"] = c.updated_at;
            vital["updated_at"] = c.updated_at;
        }
        EXPECT_EQ(member_from_json(member)->updated_at, c.read);
        EXPECT_EQ(vital_from_json(vital)->updated_at, c.read);
    }
}

TEST(RecordsJsonTest, WritersUseFieldOrderAndNullForNonFiniteFloats) {
    // The values are matched to members by position, so reordering the struct would shift them.
    // The members after created_at are not given and keep their defaults.
    VitalSign vital{"v1",
                    "m1",
                    "2024-03-01",
                    std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity(),
                    118,
                    std::nullopt,
                    70,
                    -std::numeric_limits<double>::infinity(),
                    "注",
                    "t"};
    // JSON has no spelling for NaN or infinity, so height, weight and blood_sugar come out as
    // null, just like the diastolic value that was never set. The empty updated_at is written as
    // it is: only the readers fill in the creation time.
    EXPECT_EQ(json_text::to_text(vital),
              R"({"id":"v1","member_id":"m1","date":"2024-03-01","height":null,"weight":null,"systolic":118,)"
              R"("diastolic":null,"heart_rate":70,"blood_sugar":null,"notes":"注","created_at":"t",)"
              R"("temperature":null,"oxygen_saturation":null,"time":"","context":"","updated_at":""})");

    const FamilyMember member{"m1", "李四", "female", "1990-04-01", "spouse", true, "t"};
    EXPECT_EQ(
        json_text::to_text(member),
        R"({"id":"m1","name":"李四","gender":"female","birth_date":"1990-04-01","relationship":"spouse",)"
        R"("is_default":true,"created_at":"t","blood_type":"","rh_factor":"","chronic_conditions":"",)"
        R"("emergency_contact_name":"","emergency_contact_relationship":"","emergency_contact_phone":"",)"
        R"("updated_at":""})");

    // attachments is a text that happens to contain JSON; it must be written as the string "[]",
    // not as a nested array.
    const MedicalRecord record{"r1", "m1", "vaccine", "流感", "2024-03-01", "h", "d", "c", "[]", "t1", "t2"};
    EXPECT_EQ(
        json_text::to_text(record),
        R"({"id":"r1","member_id":"m1","record_type":"vaccine","title":"流感","date":"2024-03-01",)"
        R"("hospital":"h","doctor":"d","content":"c","attachments":"[]","created_at":"t1","updated_at":"t2"})");

    // A negative number of minutes is written unchanged, so the writer does not limit the range.
    EXPECT_EQ(json_text::to_text(AppSettings{-3, "m1", false, false}),
              R"({"auto_lock_minutes":-3,"default_member_id":"m1","lock_on_desktop_lock":false,)"
              R"("show_medicine_names":false})");

    HealthSummary summary{4, 3, 2, 1, 0, std::nullopt, 5, 2};
    EXPECT_EQ(json_text::to_text(summary),
              R"({"member_count":4,"total_records":3,"total_vitals":2,"allergies_count":1,)"
              R"("medications_count":0,"latest_vitals":null,"plans_count":5,"current_plans_count":2})");
    // The height is now finite while weight and blood_sugar are still infinite, so the nested
    // vital holds both a number and nulls. Comparing parsed values checks that a vital inside a
    // summary is written like one on its own.
    vital.height = 170.0;
    summary.latest_vitals = vital;
    EXPECT_EQ(json::parse(json_text::to_text(summary))["latest_vitals"],
              json::parse(json_text::to_text(vital)));
}

TEST(RecordsJsonTest, WrittenRecordsReadBackUnchanged) {
    VitalSign vital{"v1", "m1", "2024-03-01", 172.5, 64.0, 118, 76, 70, 5.2, "早餐前", "t"};
    // The update time has to be set, since an empty one would read back as the creation time "t"
    // and the records would differ. The member below needs the same.
    vital.updated_at = "t2";
    const MedicalRecord record{"r1", "m1", "checkup", "体检", "2024-03-01", "h", "d", "c", "[]", "t1", "t2"};
    FamilyMember member{"m1", "李四", "female", "", "child", true, "t"};
    member.updated_at = "t2";
    // Comparing the expected directly with a record is true only if reading succeeded and the
    // records are equal, so a failed read shows up as a mismatch without being dereferenced.
    EXPECT_EQ(vital_from_json(json::parse(json_text::to_text(vital))), vital);
    EXPECT_EQ(record_from_json(json::parse(json_text::to_text(record))), record);
    EXPECT_EQ(member_from_json(json::parse(json_text::to_text(member))), member);
    // Only two members are given; the remaining settings must come back with the defaults they
    // were written with.
    EXPECT_EQ(settings_from_json(json::parse(json_text::to_text(AppSettings{15, "m1"}))),
              (AppSettings{15, "m1"}));
}

}  // namespace
}  // namespace kinfolio
