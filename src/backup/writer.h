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

// The same of rows it takes over: each file's bytes are freed as soon as
// its Base64 is written, so the files are not held twice while the text grows.
std::string backup_document_json_string(FamilyRows&& rows);

// The document itself.
std::string backup_document_text(const FamilyRows& rows);

// The document of rows it takes over (each file's bytes freed once written),
// in a buffer whose capacity is the document's estimated size plus
// `room_beyond(that size)`, for a caller that turns the text into something
// larger where it lies (the encrypted backup).
std::string backup_document_text(FamilyRows&& rows, std::size_t (*room_beyond)(std::size_t document_size));

}  // namespace kinfolio
