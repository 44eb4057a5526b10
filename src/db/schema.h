#pragma once

namespace kinfolio::schema {

// Connection settings run once right after opening; the row the journal-mode
// pragma returns is ignored.
inline constexpr const char* kConnectionPragmas = "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;";

// The whole schema, run on every start. Every statement is of the
// "IF NOT EXISTS" form, so an existing file is left untouched. The foreign
// keys name no ON DELETE action: a member's rows are deleted child-first.
inline constexpr const char* kCreateSchema =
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

}  // namespace kinfolio::schema
