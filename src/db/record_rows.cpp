/*
 * Turns the current row of a statement into a record by fixed column numbers, starting at 0. Each
 * reader chains its reads with &&, so the first column that does not fit ends the chain and the
 * fields after it are not read.
 */
#include "db/record_rows.h"

namespace kinfolio::rows {

bool read_member(const sqlite::Statement& row, FamilyMember& out) {
    return row.read_text(0, out.id) && row.read_text(1, out.name) && row.read_text(2, out.gender) &&
           row.read_text(3, out.birth_date) && row.read_text(4, out.relationship) &&
           row.read_flag(5, out.is_default) && row.read_text(6, out.created_at);
}

// Columns 3 to 8, the measurements, go through the optional readers, while the ids, date, notes
// and created_at go through the plain text reader.
bool read_vital(const sqlite::Statement& row, VitalSign& out) {
    return row.read_text(0, out.id) && row.read_text(1, out.member_id) && row.read_text(2, out.date) &&
           row.read_optional_double(3, out.height) && row.read_optional_double(4, out.weight) &&
           row.read_optional_int32(5, out.systolic) && row.read_optional_int32(6, out.diastolic) &&
           row.read_optional_int32(7, out.heart_rate) && row.read_optional_double(8, out.blood_sugar) &&
           row.read_text(9, out.notes) && row.read_text(10, out.created_at);
}

bool read_record(const sqlite::Statement& row, MedicalRecord& out) {
    return row.read_text(0, out.id) && row.read_text(1, out.member_id) &&
           row.read_text(2, out.record_type) && row.read_text(3, out.title) && row.read_text(4, out.date) &&
           row.read_text(5, out.hospital) && row.read_text(6, out.doctor) && row.read_text(7, out.content) &&
           row.read_text(8, out.attachments) && row.read_text(9, out.created_at) &&
           row.read_text(10, out.updated_at);
}

}  // namespace kinfolio::rows
