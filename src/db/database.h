#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite_connection.h"
#include "errors/app_error.h"
#include "models/records.h"

namespace kinfolio {

// Why Database::open failed. `message` is the system's own text (for example
// "无法打开数据库"); `cause` is the SQLite layer's description, when there is one.
struct OpenError {
    std::string message;
    std::string cause;

    // "message: cause", or whichever of the two is present.
    std::string describe() const;
};

// The three texts of the master-key row, in column order.
struct MasterKeyRow {
    std::string salt;
    std::string verifier;
    std::string encrypted_key;
};

// One SQLite connection behind one mutex. Every operation takes the mutex
// for its whole duration (all of its statements) and releases it on every
// path; no operation calls another while holding it. Statements are prepared
// per call and every value is bound through a numbered parameter.
//
// Writes, and list statements that cannot be prepared, report
// AppError::Storage with the message SQLite gives for the failing call.
// Otherwise reads never fail: a list ends with the rows read so far when a
// step fails, unreadable rows are left out; the master-key reads, the
// summary and the settings absorb every failure into their fallbacks
// (false, absent, 0, 5 and "").
class Database {
public:
    // Opens (or creates) the file at `path` read-write with URI names, no
    // SQLite mutex, extended result codes and a 5000 ms busy timeout; runs
    // "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;" and then the schema.
    static std::expected<std::unique_ptr<Database>, OpenError> open(const std::string& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Master-key row.
    bool has_master_password() const;
    std::optional<MasterKeyRow> get_master_key() const;
    Result<void> save_master_key(const MasterKeyRow& row);

    // Members.
    Result<void> create_member(const FamilyMember& member);
    Result<std::vector<FamilyMember>> get_all_members() const;
    Result<void> update_member(const FamilyMember& member);
    // Deletes the member's vital signs, then its records, then the member;
    // each statement commits on its own and the sequence stops at a failure.
    Result<void> delete_member(const std::string& id);

    // Vital signs.
    Result<void> create_vital(const VitalSign& vital);
    Result<std::vector<VitalSign>> get_vitals_by_member(const std::string& member_id) const;
    Result<void> update_vital(const VitalSign& vital);
    Result<void> delete_vital(const std::string& id);

    // Medical records. An empty `record_type` lists every type.
    Result<void> create_record(const MedicalRecord& record);
    Result<std::vector<MedicalRecord>> get_records_by_member(const std::string& member_id,
                                                             const std::string& record_type) const;
    Result<void> update_record(const MedicalRecord& record);
    Result<void> delete_record(const std::string& id);

    // Summary and settings.
    HealthSummary get_summary(const std::string& member_id) const;
    AppSettings get_settings() const;
    Result<void> save_settings(const AppSettings& settings);

    // Empties all five tables (vital signs, records, members, settings,
    // master key, in that order), stopping at the first failing statement.
    Result<void> wipe_all();

    // The size of the stored data in bytes (page count times page size), or 0
    // when it cannot be read. Only a sizing hint: the backup reserves its text
    // from it, so that a large document is not copied each time it grows.
    int64_t stored_bytes() const;

private:
    explicit Database(sqlite::Connection connection);

    // Guards every use of connection_ (opened without SQLite's own mutex).
    mutable std::mutex mutex_;
    // Touched only while mutex_ is held; closed when the Database is destroyed.
    mutable sqlite::Connection connection_;
};

}  // namespace kinfolio
