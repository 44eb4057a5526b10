#pragma once

#include "db/sqlite_statement.h"
#include "models/records.h"

namespace kinfolio::rows {

// Fill a record from the current row of a statement that selects the
// record's columns in field order (column i fills field i). Each returns
// false, leaving `out` partly written, when any column does not fit its
// field: such a row is unreadable and is left out of a list.

bool read_member(const sqlite::Statement& row, FamilyMember& out);
bool read_vital(const sqlite::Statement& row, VitalSign& out);
bool read_record(const sqlite::Statement& row, MedicalRecord& out);

}  // namespace kinfolio::rows
