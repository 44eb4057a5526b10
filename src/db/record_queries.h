#pragma once

#include <string>

// The list queries of the record stores, made from the record descriptions.
// Each selects a record's columns in field order (read with
// record_sql::read_row). Shared with the benchmarks, whose raw baselines
// step exactly these statements.

namespace kinfolio::record_queries {

// Every member: the default first, then oldest first.
const std::string& members();
// ?1 = member id. Newest first: by date, then by time of day (an untimed
// reading, time "", after the timed ones of its date).
const std::string& vitals_of_member();
// ?1 = member id: its newest measurement (the first row of vitals_of_member).
const std::string& latest_vital_of_member();
// ?1 = member id. Newest first by date.
const std::string& records_of_member();
// ?1 = member id, ?2 = record type. Newest first by date.
const std::string& records_of_member_of_type();
// ?1 = member id. Newest first by date, then by creation. A panel linked to
// a record that is not stored (deleted: it may be put back) reads as not
// linked, `record_id` "": the stored link is kept and reads again once the
// record is back.
const std::string& lab_panels_of_member();

// ?1 = member id: its plans, newest start first, then by name.
const std::string& medications_of_member();
// ?1 = plan id: its recorded doses by scheduled time.
const std::string& doses_of_medication();
// ?1 = member id: the recorded doses of all its plans, by scheduled time.
const std::string& doses_of_member();

}  // namespace kinfolio::record_queries
