// The Database operations on members, vital signs and medical records.

#include <array>

#include "db/database.h"
#include "db/record_rows.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

constexpr const char* kSelectVitals =
    "SELECT id, member_id, date, height, weight, systolic, diastolic, heart_rate, blood_sugar, notes, "
    "created_at FROM vital_signs WHERE member_id=?1 ORDER BY date DESC";

constexpr const char* kSelectRecords =
    "SELECT id, member_id, record_type, title, date, hospital, doctor, content, attachments, created_at, "
    "updated_at FROM medical_records WHERE member_id=?1 ORDER BY date DESC";

constexpr const char* kSelectRecordsOfType =
    "SELECT id, member_id, record_type, title, date, hospital, doctor, content, attachments, created_at, "
    "updated_at FROM medical_records WHERE member_id=?1 AND record_type=?2 ORDER BY date DESC";

// Sizing queries for the lists above (same rows, counted through the
// member index before the rows are read).
constexpr const char* kCountVitals = "SELECT COUNT(*) FROM vital_signs WHERE member_id=?1";
constexpr const char* kCountRecords = "SELECT COUNT(*) FROM medical_records WHERE member_id=?1";
constexpr const char* kCountRecordsOfType =
    "SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type=?2";

}  // namespace

// Members.

Result<void> Database::create_member(const FamilyMember& member) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "INSERT INTO family_members (id, name, gender, birth_date, relationship, "
                           "is_default, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                           member.id, member.name, member.gender, member.birth_date, member.relationship,
                           member.is_default, member.created_at);
}

Result<std::vector<FamilyMember>> Database::get_all_members() const {
    std::lock_guard lock(mutex_);
    return sqlite::list<FamilyMember>(connection_,
                                      "SELECT id, name, gender, birth_date, relationship, is_default, "
                                      "created_at FROM family_members ORDER BY is_default DESC, created_at",
                                      rows::read_member, 0);
}

Result<void> Database::update_member(const FamilyMember& member) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "UPDATE family_members SET name=?2, gender=?3, birth_date=?4, relationship=?5, "
                           "is_default=?6 WHERE id=?1",
                           member.id, member.name, member.gender, member.birth_date, member.relationship,
                           member.is_default);
}

Result<void> Database::delete_member(const std::string& id) {
    // Child rows first: the foreign keys are enforced and do not cascade.
    // No enclosing transaction; what an earlier statement deleted stays
    // deleted when a later one fails.
    static constexpr std::array<const char*, 3> kDeletes = {
        "DELETE FROM vital_signs WHERE member_id=?1",
        "DELETE FROM medical_records WHERE member_id=?1",
        "DELETE FROM family_members WHERE id=?1",
    };
    std::lock_guard lock(mutex_);
    return sqlite::execute_each(connection_, kDeletes, id);
}

// Vital signs.

Result<void> Database::create_vital(const VitalSign& vital) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "INSERT INTO vital_signs (id, member_id, date, height, weight, systolic, diastolic, "
                           "heart_rate, blood_sugar, notes, created_at) "
                           "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                           vital.id, vital.member_id, vital.date, vital.height, vital.weight, vital.systolic,
                           vital.diastolic, vital.heart_rate, vital.blood_sugar, vital.notes, vital.created_at);
}

Result<std::vector<VitalSign>> Database::get_vitals_by_member(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    const std::size_t expected = sqlite::count_hint(connection_, kCountVitals, member_id);
    return sqlite::list<VitalSign>(connection_, kSelectVitals, rows::read_vital, expected, member_id);
}

Result<void> Database::update_vital(const VitalSign& vital) {
    // member_id and created_at never change after creation.
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "UPDATE vital_signs SET date=?2, height=?3, weight=?4, systolic=?5, diastolic=?6, "
                           "heart_rate=?7, blood_sugar=?8, notes=?9 WHERE id=?1",
                           vital.id, vital.date, vital.height, vital.weight, vital.systolic, vital.diastolic,
                           vital.heart_rate, vital.blood_sugar, vital.notes);
}

Result<void> Database::delete_vital(const std::string& id) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_, "DELETE FROM vital_signs WHERE id=?1", id);
}

// Medical records.

Result<void> Database::create_record(const MedicalRecord& record) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "INSERT INTO medical_records (id, member_id, record_type, title, date, hospital, "
                           "doctor, content, attachments, created_at, updated_at) "
                           "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                           record.id, record.member_id, record.record_type, record.title, record.date,
                           record.hospital, record.doctor, record.content, record.attachments,
                           record.created_at, record.updated_at);
}

Result<std::vector<MedicalRecord>> Database::get_records_by_member(const std::string& member_id,
                                                                   const std::string& record_type) const {
    std::lock_guard lock(mutex_);
    if (record_type.empty()) {
        const std::size_t expected = sqlite::count_hint(connection_, kCountRecords, member_id);
        return sqlite::list<MedicalRecord>(connection_, kSelectRecords, rows::read_record, expected, member_id);
    }
    const std::size_t expected = sqlite::count_hint(connection_, kCountRecordsOfType, member_id, record_type);
    return sqlite::list<MedicalRecord>(connection_, kSelectRecordsOfType, rows::read_record, expected, member_id,
                                       record_type);
}

Result<void> Database::update_record(const MedicalRecord& record) {
    // member_id and created_at never change; updated_at comes from the caller.
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "UPDATE medical_records SET record_type=?2, title=?3, date=?4, hospital=?5, "
                           "doctor=?6, content=?7, attachments=?8, updated_at=?9 WHERE id=?1",
                           record.id, record.record_type, record.title, record.date, record.hospital,
                           record.doctor, record.content, record.attachments, record.updated_at);
}

Result<void> Database::delete_record(const std::string& id) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_, "DELETE FROM medical_records WHERE id=?1", id);
}

}  // namespace kinfolio
