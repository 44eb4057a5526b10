#pragma once

#include <string>

#include "models/family_rows.h"

namespace kinfolio {

// The one writer of the backup document: {"attachments": [...],
// "dose_log": [...], "format_version": 4, "lab_panels": [...],
// "medical_records": [...], "medications": [...], "members": [...],
// "recurring_items": [...], "schedule_overrides": [...], "vital_signs": [...]} (the
// version is kBackupFormatVersion, the keys those of backup/document.h), every object's keys in
// ascending byte order, two spaces of indentation, no newline at the end; the rows in
// the order Database::read_backup gives them. export_data, the encrypted
// backup and the reading of a safety copy all write through it.

// The document as a JSON string (what a command answers with), its text
// escaped as the string's inside while it is written (no second copy).
std::string backup_document_json_string(const FamilyRows& rows);

// The document itself.
std::string backup_document_text(const FamilyRows& rows);

}  // namespace kinfolio
