#pragma once

#include <array>
#include <iterator>

namespace kinfolio::schema {

// Connection settings run once right after opening a file read-write; the
// row the journal-mode pragma returns is ignored. Deleted content is
// overwritten (secure_delete, whatever the SQLite build's default), so
// removed health data does not linger in free pages of the file.
inline constexpr const char* kConnectionPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA secure_delete=ON;";

// One step of the schema's history: the statements that bring a file from
// the version before to `version`. The steps are run in order, inside one
// transaction, for every version above the file's `PRAGMA user_version`,
// which is then set to the last one. A step, once released, never changes:
// a new column is a new step.
struct Migration {
    int version;
    const char* sql;
};

// Version 1: the first schema. Files made before versions were recorded
// carry user_version 0 and already hold these tables: every statement is of
// the "IF NOT EXISTS" form, so for them the step changes nothing. The
// foreign keys name no ON DELETE action: a member's rows are deleted
// child-first.
inline constexpr const char* kVersion1 =
    "CREATE TABLE IF NOT EXISTS master_key ("
    "id INTEGER PRIMARY KEY CHECK(id = 1), "
    "salt TEXT NOT NULL, "
    "verifier TEXT NOT NULL, "
    "encrypted_key TEXT NOT NULL);"

    "CREATE TABLE IF NOT EXISTS family_members ("
    "id TEXT PRIMARY KEY, "
    "name TEXT NOT NULL, "
    "gender TEXT NOT NULL DEFAULT 'male', "
    "birth_date TEXT NOT NULL DEFAULT '', "
    "relationship TEXT NOT NULL DEFAULT 'self', "
    "is_default INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL);"

    "CREATE TABLE IF NOT EXISTS vital_signs ("
    "id TEXT PRIMARY KEY, "
    "member_id TEXT NOT NULL, "
    "date TEXT NOT NULL, "
    "height REAL, "
    "weight REAL, "
    "systolic INTEGER, "
    "diastolic INTEGER, "
    "heart_rate INTEGER, "
    "blood_sugar REAL, "
    "notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL, "
    "FOREIGN KEY (member_id) REFERENCES family_members(id));"

    "CREATE INDEX IF NOT EXISTS idx_vitals_member ON vital_signs(member_id, date DESC);"

    "CREATE TABLE IF NOT EXISTS medical_records ("
    "id TEXT PRIMARY KEY, "
    "member_id TEXT NOT NULL, "
    "record_type TEXT NOT NULL DEFAULT 'checkup', "
    "title TEXT NOT NULL, "
    "date TEXT NOT NULL, "
    "hospital TEXT NOT NULL DEFAULT '', "
    "doctor TEXT NOT NULL DEFAULT '', "
    "content TEXT NOT NULL DEFAULT '', "
    "attachments TEXT NOT NULL DEFAULT '[]', "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (member_id) REFERENCES family_members(id));"

    "CREATE INDEX IF NOT EXISTS idx_records_member ON medical_records(member_id, date DESC);"
    "CREATE INDEX IF NOT EXISTS idx_records_type ON medical_records(record_type);"

    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY, "
    "value TEXT NOT NULL);";

// Version 2: more of what families measure. Rows from before read as not
// measured (NULL) and untimed, without context (""). Same-day readings are
// listed by time, so the member index covers it.
inline constexpr const char* kVersion2 =
    "ALTER TABLE vital_signs ADD COLUMN temperature REAL;"
    "ALTER TABLE vital_signs ADD COLUMN oxygen_saturation REAL;"
    "ALTER TABLE vital_signs ADD COLUMN time TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE vital_signs ADD COLUMN context TEXT NOT NULL DEFAULT '';"
    "DROP INDEX IF EXISTS idx_vitals_member;"
    "CREATE INDEX idx_vitals_member ON vital_signs(member_id, date DESC, time DESC);";

// Version 3: what a doctor and an emergency need to know about a member;
// "" (unknown) for members from before.
inline constexpr const char* kVersion3 =
    "ALTER TABLE family_members ADD COLUMN blood_type TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE family_members ADD COLUMN rh_factor TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE family_members ADD COLUMN chronic_conditions TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE family_members ADD COLUMN emergency_contact_name TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE family_members ADD COLUMN emergency_contact_relationship TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE family_members ADD COLUMN emergency_contact_phone TEXT NOT NULL DEFAULT '';";

// Version 4: when a member or a measurement was last saved, so that a merge
// keeps the later edit of a row (medical records have it from version 1).
// Rows from before were last saved when they were made.
inline constexpr const char* kVersion4 =
    "ALTER TABLE family_members ADD COLUMN updated_at TEXT NOT NULL DEFAULT '';"
    "UPDATE family_members SET updated_at = created_at;"
    "ALTER TABLE vital_signs ADD COLUMN updated_at TEXT NOT NULL DEFAULT '';"
    "UPDATE vital_signs SET updated_at = created_at;";

// Version 5: what was deleted, kept for a while so that it can be put back
// as it was ("最近删除"). One row of deleted_items per deletion (a member,
// a measurement or a record, numbered without reuse); the rows it took with
// it are kept whole in a table of the same columns as the one they came
// from, with the number of their deletion first. These copy their columns
// from the family tables as they stand at this step: a later step that adds
// a column to a family table adds it to its deleted_ table too. No foreign
// keys: a kept row's member may be gone, and the family tables never point
// here.
inline constexpr const char* kVersion5 =
    "CREATE TABLE deleted_items ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "kind TEXT NOT NULL, "
    "item_id TEXT NOT NULL, "
    "member_id TEXT NOT NULL, "
    "member_name TEXT NOT NULL, "
    "deleted_at TEXT NOT NULL);"
    "CREATE INDEX idx_deleted_items_time ON deleted_items(deleted_at);"
    "CREATE TABLE deleted_family_members AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM family_members "
    "WHERE 0;"
    "CREATE TABLE deleted_vital_signs AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM vital_signs WHERE 0;"
    "CREATE TABLE deleted_medical_records AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM medical_records "
    "WHERE 0;"
    "CREATE INDEX idx_deleted_members_entry ON deleted_family_members(entry_id);"
    "CREATE INDEX idx_deleted_vitals_entry ON deleted_vital_signs(entry_id);"
    "CREATE INDEX idx_deleted_records_entry ON deleted_medical_records(entry_id);";

// Version 6: medicine plans and the doses recorded of them. A plan's times
// ("HH:MM") and weekdays (1-7) are stored as comma-separated texts.
inline constexpr const char* kVersion6 =
    "CREATE TABLE medications ("
    "id TEXT PRIMARY KEY, "
    "member_id TEXT NOT NULL, "
    "name TEXT NOT NULL, "
    "dose TEXT NOT NULL DEFAULT '', "
    "times TEXT NOT NULL DEFAULT '', "
    "every_days INTEGER NOT NULL DEFAULT 1, "
    "weekdays TEXT NOT NULL DEFAULT '', "
    "as_needed INTEGER NOT NULL DEFAULT 0, "
    "start_date TEXT NOT NULL, "
    "stop_date TEXT NOT NULL DEFAULT '', "
    "stop_reason TEXT NOT NULL DEFAULT '', "
    "reason TEXT NOT NULL DEFAULT '', "
    "prescriber TEXT NOT NULL DEFAULT '', "
    "notes TEXT NOT NULL DEFAULT '', "
    "reminders INTEGER NOT NULL DEFAULT 1, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "source_record_id TEXT NOT NULL DEFAULT '', "
    "FOREIGN KEY (member_id) REFERENCES family_members(id));"

    "CREATE INDEX idx_medications_member ON medications(member_id, start_date DESC);"

    "CREATE TABLE dose_log ("
    "id TEXT PRIMARY KEY, "
    "medication_id TEXT NOT NULL, "
    "scheduled_at TEXT NOT NULL, "
    "status TEXT NOT NULL, "
    "recorded_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "UNIQUE (medication_id, scheduled_at), "
    "FOREIGN KEY (medication_id) REFERENCES medications(id));"

    // Deleted plans and doses are kept as the version-5 tables keep members,
    // measurements and records.
    "CREATE TABLE deleted_medications AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM medications WHERE 0;"
    "CREATE TABLE deleted_dose_log AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM dose_log WHERE 0;"
    "CREATE INDEX idx_deleted_medications_entry ON deleted_medications(entry_id);"
    "CREATE INDEX idx_deleted_doses_entry ON deleted_dose_log(entry_id);";

// Version 7: what is due. Recurring items a member does again and again
// (年度体检 every 12 months), and the family's changes to the vaccination
// schedule for a member (a dose not applicable, or due on another date).
inline constexpr const char* kVersion7 =
    "CREATE TABLE recurring_items ("
    "id TEXT PRIMARY KEY, "
    "member_id TEXT NOT NULL, "
    "title TEXT NOT NULL, "
    "every_months INTEGER NOT NULL DEFAULT 12, "
    "in_month INTEGER NOT NULL DEFAULT 0, "
    "start_date TEXT NOT NULL, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (member_id) REFERENCES family_members(id));"
    "CREATE INDEX idx_recurring_member ON recurring_items(member_id);"

    "CREATE TABLE schedule_overrides ("
    "id TEXT PRIMARY KEY, "
    "member_id TEXT NOT NULL, "
    "item_key TEXT NOT NULL, "
    "not_applicable INTEGER NOT NULL DEFAULT 0, "
    "due_date TEXT NOT NULL DEFAULT '', "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (member_id) REFERENCES family_members(id));"
    "CREATE INDEX idx_overrides_member ON schedule_overrides(member_id);"

    // A deleted member's recurring items and schedule changes are kept with
    // it (see version 5).
    "CREATE TABLE deleted_recurring_items AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM recurring_items "
    "WHERE 0;"
    "CREATE TABLE deleted_schedule_overrides AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM "
    "schedule_overrides WHERE 0;"
    "CREATE INDEX idx_deleted_recurring_entry ON deleted_recurring_items(entry_id);"
    "CREATE INDEX idx_deleted_overrides_entry ON deleted_schedule_overrides(entry_id);";

// Version 8: lab panels. A panel's rows (test, value, unit, range and flag
// as printed) are always read and written with their panel, so they are
// one column holding them as a JSON array; `record_id` is "" when the panel
// is linked to no medical record.
inline constexpr const char* kVersion8 =
    "CREATE TABLE lab_panels ("
    "id TEXT PRIMARY KEY, "
    "member_id TEXT NOT NULL, "
    "date TEXT NOT NULL, "
    "title TEXT NOT NULL DEFAULT '', "
    "hospital TEXT NOT NULL DEFAULT '', "
    "record_id TEXT NOT NULL DEFAULT '', "
    "results TEXT NOT NULL DEFAULT '[]', "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (member_id) REFERENCES family_members(id));"
    "CREATE INDEX idx_lab_panels_member ON lab_panels(member_id, date DESC);"
    // Deleted panels are kept as deleted items are (version 5).
    "CREATE TABLE deleted_lab_panels AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM lab_panels WHERE 0;"
    "CREATE INDEX idx_deleted_lab_panels_entry ON deleted_lab_panels(entry_id);";

// Version 9: files kept with a medical record (photos, scans, PDFs), their
// bytes stored here so that safety copies and the wipe cover them. The owner
// is named by its kind and id (no foreign key): a record's files are deleted
// with it by the store, and other kinds of owner can follow.
inline constexpr const char* kVersion9 =
    "CREATE TABLE attachments ("
    "id TEXT PRIMARY KEY, "
    "owner_kind TEXT NOT NULL, "
    "owner_id TEXT NOT NULL, "
    "file_name TEXT NOT NULL, "
    "mime_type TEXT NOT NULL, "
    "size_bytes INTEGER NOT NULL, "
    "sha256 TEXT NOT NULL, "
    "added_at TEXT NOT NULL, "
    "data BLOB NOT NULL);"
    "CREATE INDEX idx_attachments_owner ON attachments(owner_kind, owner_id);"
    // A deleted record's files (and a deleted member's records' files) are
    // kept with it (see version 5).
    "CREATE TABLE deleted_attachments AS SELECT CAST(0 AS INTEGER) AS entry_id, * FROM attachments WHERE 0;"
    "CREATE INDEX idx_deleted_attachments_entry ON deleted_attachments(entry_id);";

// Version 10: the tests the family added to the lab catalogue, one row per
// test for the whole family (not per member). A test's other units are
// always read and written with it: one column holding them as a JSON array.
// The name is unique, as panels name the test by it.
inline constexpr const char* kVersion10 =
    "CREATE TABLE lab_tests ("
    "id TEXT PRIMARY KEY, "
    "name TEXT NOT NULL UNIQUE, "
    "abbreviation TEXT NOT NULL DEFAULT '', "
    "group_name TEXT NOT NULL DEFAULT '', "
    "unit TEXT NOT NULL DEFAULT '', "
    "units TEXT NOT NULL DEFAULT '[]', "
    "range_text TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL);";

// Version 11: files kept with a lab panel too (owner_kind "lab_panel"); the
// panel lists their ids as a medical record does, a JSON array as text
// (also in the deleted panels' table).
inline constexpr const char* kVersion11 =
    "ALTER TABLE lab_panels ADD COLUMN attachments TEXT NOT NULL DEFAULT '[]';"
    "ALTER TABLE deleted_lab_panels ADD COLUMN attachments TEXT NOT NULL DEFAULT '[]';";

// Version 12: the search index. Each searchable row (a medical record, a
// lab panel, a medicine plan, a file of a record: search_index::kSources)
// has one row in search_entries: its kind, its id and the terms the core
// cut from its texts (search_terms(), text/search_terms.h), which
// search_text (FTS5, external content, the ascii tokenizer: it splits only
// where the core put spaces; no column sizes, which only ranking would
// read) indexes by the entry's rowid. Both are written by the TEMP
// triggers every writing connection makes (search_index::watch_sources), in
// the statement that changes the row. The rows already there are indexed
// here, with the same texts as kSources names.
inline constexpr const char* kVersion12 =
    "CREATE TABLE search_entries ("
    "id INTEGER PRIMARY KEY, "
    "kind TEXT NOT NULL, "
    "item_id TEXT NOT NULL, "
    "terms TEXT NOT NULL, "
    "UNIQUE (kind, item_id));"
    "CREATE VIRTUAL TABLE search_text USING fts5(terms, content='search_entries', content_rowid='id', "
    "tokenize='ascii', columnsize=0);"
    "INSERT INTO search_entries (kind, item_id, terms) "
    "SELECT 'record', r.id, search_terms(r.title, r.hospital, r.doctor, r.content) FROM medical_records r;"
    "INSERT INTO search_entries (kind, item_id, terms) "
    "SELECT 'lab_panel', r.id, search_terms(r.title, r.hospital, search_lab_tests(r.results, (SELECT "
    "json_group_object(name, abbreviation) FROM lab_tests WHERE abbreviation <> ''))) FROM lab_panels r;"
    "INSERT INTO search_entries (kind, item_id, terms) "
    "SELECT 'medication', r.id, search_terms(r.name, r.reason, r.prescriber, r.notes) FROM medications r;"
    "INSERT INTO search_entries (kind, item_id, terms) "
    "SELECT 'attachment', r.id, search_terms(r.file_name) FROM attachments r;"
    "INSERT INTO search_text (search_text) VALUES ('rebuild');";

inline constexpr Migration kMigrations[] = {
    {1, kVersion1}, {2, kVersion2}, {3, kVersion3}, {4, kVersion4},   {5, kVersion5},   {6, kVersion6},
    {7, kVersion7}, {8, kVersion8}, {9, kVersion9}, {10, kVersion10}, {11, kVersion11}, {12, kVersion12},
};

// Empties every table of the family's rows, children before their parents
// (the foreign keys do not cascade), and the rows kept for deleted items:
// what a replace clears before it writes the backup's rows, and the wipe
// with the settings and the master key. The tests the family added to the
// lab catalogue are the family's too.
inline constexpr std::array<const char*, 20> kEmptyFamilyTables = {
    "DELETE FROM attachments",
    "DELETE FROM lab_tests",
    "DELETE FROM dose_log",
    "DELETE FROM medications",
    "DELETE FROM vital_signs",
    "DELETE FROM medical_records",
    "DELETE FROM recurring_items",
    "DELETE FROM schedule_overrides",
    "DELETE FROM lab_panels",
    "DELETE FROM family_members",
    "DELETE FROM deleted_attachments",
    "DELETE FROM deleted_dose_log",
    "DELETE FROM deleted_medications",
    "DELETE FROM deleted_vital_signs",
    "DELETE FROM deleted_medical_records",
    "DELETE FROM deleted_recurring_items",
    "DELETE FROM deleted_schedule_overrides",
    "DELETE FROM deleted_lab_panels",
    "DELETE FROM deleted_family_members",
    "DELETE FROM deleted_items",
};

// The version this build writes; a file above it is refused.
inline constexpr int kCurrentVersion = kMigrations[std::size(kMigrations) - 1].version;

}  // namespace kinfolio::schema
