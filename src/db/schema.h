#pragma once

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
    "CREATE INDEX idx_attachments_owner ON attachments(owner_kind, owner_id);";

inline constexpr Migration kMigrations[] = {
    {1, kVersion1}, {2, kVersion2}, {3, kVersion3}, {4, kVersion4}, {9, kVersion9},
};

// The version this build writes; a file above it is refused.
inline constexpr int kCurrentVersion = kMigrations[std::size(kMigrations) - 1].version;

}  // namespace kinfolio::schema
