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

// Version 10: the search index. Each searchable row (for now a medical
// record) has one row in search_entries: what kind of hit it is, its id and
// member, and the terms the core cut from its texts
// (text/search_terms.h), which search_text (FTS5, external content, the
// ascii tokenizer: it splits only on the spaces the core wrote; no column
// sizes, which only ranking would read) indexes by the entry's rowid. The terms are cut in C++, so the
// triggers only note in search_queue, in the same transaction as the change, which rows need their entry
// written again; the store works the queue off before the write returns (db/search_index.h). The existing
// rows are queued here.
inline constexpr const char* kVersion10 =
    "CREATE TABLE search_queue ("
    "kind TEXT NOT NULL, "
    "item_id TEXT NOT NULL, "
    "PRIMARY KEY (kind, item_id)) WITHOUT ROWID;"
    "CREATE TABLE search_entries ("
    "id INTEGER PRIMARY KEY, "
    "kind TEXT NOT NULL, "
    "item_id TEXT NOT NULL, "
    "member_id TEXT NOT NULL, "
    "words TEXT NOT NULL, "
    "pairs TEXT NOT NULL, "
    "UNIQUE (kind, item_id));"
    "CREATE VIRTUAL TABLE search_text USING fts5(words, pairs, content='search_entries', "
    "content_rowid='id', tokenize='ascii', columnsize=0);"
    "CREATE TRIGGER search_queue_record_insert AFTER INSERT ON medical_records BEGIN "
    "INSERT OR IGNORE INTO search_queue (kind, item_id) VALUES ('record', NEW.id); END;"
    "CREATE TRIGGER search_queue_record_update AFTER UPDATE ON medical_records BEGIN "
    "INSERT OR IGNORE INTO search_queue (kind, item_id) VALUES ('record', OLD.id); "
    "INSERT OR IGNORE INTO search_queue (kind, item_id) VALUES ('record', NEW.id); END;"
    "CREATE TRIGGER search_queue_record_delete AFTER DELETE ON medical_records BEGIN "
    "INSERT OR IGNORE INTO search_queue (kind, item_id) VALUES ('record', OLD.id); END;"
    "INSERT OR IGNORE INTO search_queue (kind, item_id) SELECT 'record', id FROM medical_records;";

inline constexpr Migration kMigrations[] = {
    {1, kVersion1}, {2, kVersion2}, {3, kVersion3}, {4, kVersion4}, {5, kVersion5}, {10, kVersion10},
};

// The version this build writes; a file above it is refused.
inline constexpr int kCurrentVersion = kMigrations[std::size(kMigrations) - 1].version;

}  // namespace kinfolio::schema
