/*
 * Builds the SELECT texts that list stored records, narrowed by member, type or plan where the
 * caller needs it. record_sql::select supplies the columns in field order, and the code here adds
 * the filter and the sort. Each text is built on the first call and kept in a function-local
 * static, so the returned reference stays valid and later calls build nothing.
 */
#include "db/record_queries.h"

#include "db/record_sql.h"

namespace kinfolio::record_queries {

namespace {
// Shared by both vitals queries: because the sort is the same, LIMIT 1 yields the first row of the
// full list.
constexpr const char* kVitalOrder = "WHERE member_id=?1 ORDER BY date DESC, time DESC";
}  // namespace

const std::string& members() {
    static const std::string sql = record_sql::select<FamilyMember>("ORDER BY is_default DESC, created_at");
    return sql;
}

const std::string& vitals_of_member() {
    static const std::string sql = record_sql::select<VitalSign>(kVitalOrder);
    return sql;
}

const std::string& latest_vital_of_member() {
    static const std::string sql = record_sql::select<VitalSign>(std::string(kVitalOrder) + " LIMIT 1");
    return sql;
}

const std::string& records_of_member() {
    static const std::string sql = record_sql::select<MedicalRecord>("WHERE member_id=?1 ORDER BY date DESC");
    return sql;
}

const std::string& records_of_member_of_type() {
    static const std::string sql =
        record_sql::select<MedicalRecord>("WHERE member_id=?1 AND record_type=?2 ORDER BY date DESC");
    return sql;
}

const std::string& medications_of_member() {
    static const std::string sql =
        record_sql::select<Medication>("WHERE member_id=?1 ORDER BY start_date DESC, name, id");
    return sql;
}

const std::string& doses_of_medication() {
    static const std::string sql =
        record_sql::select<DoseRecord>("WHERE medication_id=?1 ORDER BY scheduled_at");
    return sql;
}

// A dose row holds its plan's id, not the member's, so the member is reached through the plans.
const std::string& doses_of_member() {
    static const std::string sql = record_sql::select<DoseRecord>(
        "WHERE medication_id IN (SELECT id FROM medications WHERE member_id=?1) ORDER BY scheduled_at");
    return sql;
}

const std::string& lab_panels_of_member() {
    static const std::string sql = [] {
        std::string text =
            record_sql::select<LabPanel>("WHERE member_id=?1 ORDER BY date DESC, created_at DESC");
        // The space and comma pin the match to the column in the select list, so record_id must be
        // neither its first nor its last column: without a match, replace throws. The CASE takes
        // the column's place, so column i still fills field i.
        const std::string column = " record_id,";
        text.replace(text.find(column), column.size(),
                     " CASE WHEN record_id='' OR EXISTS (SELECT 1 FROM medical_records WHERE "
                     "medical_records.id=lab_panels.record_id) THEN record_id ELSE '' END,");
        return text;
    }();
    return sql;
}

}  // namespace kinfolio::record_queries
