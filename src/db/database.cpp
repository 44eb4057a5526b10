#include "db/database.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "db/schema.h"
#include "db/search_index.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// How long a statement waits for a lock held by another process.
constexpr int kBusyTimeoutMilliseconds = 5000;
// SQLITE_OPEN_URI is what makes the "?immutable=1" names below work; without it SQLite would look
// for a file literally called "file:...".
constexpr int kCommonFlags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;  // no SQLite mutex: Database has its own

// Whether a failed call means "readable, but not writable here".
bool is_write_failure(int extended_code) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778 (0x30A), and
    // 0x30A & 0xFF gives 10, SQLITE_IOERR. Without the mask no extended variant would match.
    // SQLITE_BUSY and SQLITE_CORRUPT fall to the default, so a locked or damaged file does not
    // lead to a read-only attempt.
    switch (extended_code & 0xFF) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return true;
        default:
            return false;
    }
}

// Whether a failed call of the first open is another process preparing the
// same new file at that moment: switching a file to write-ahead logging
// answers SQLITE_BUSY without waiting, and the other process's journal or
// shared-memory file may come and go under the call.
bool is_contention(int extended_code) {
    switch (extended_code) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR_FSTAT:
        case SQLITE_IOERR_DELETE_NOENT:
        case SQLITE_IOERR_SHORT_READ:
            return true;
        default:
            return (extended_code & 0xFF) == SQLITE_BUSY;
    }
}

OpenError failure(const sqlite::Connection& connection, const char* message) {
    const int code = connection.last_error_code();
    return OpenError{message, connection.last_error(), is_write_failure(code), is_contention(code)};
}

// A file URI for `path`: every byte but unreserved ones and "/" percent-encoded.
std::string file_uri(const std::string& path) {
    // Encoding keeps a path from being read as URI syntax: a "?" in a folder name would otherwise
    // start the query part, and a "#" the fragment. "/a?b" becomes "file:/a%3Fb".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // Plain char may be signed; a UTF-8 byte such as 0xE5 would then be negative, and the
        // shift below would index before the start of kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '/' || c == '.' || c == '-' || c == '_' ||
                           c == '~';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            // High half first: "?" is 0x3F, so 0x3F >> 4 is 3 and 0x3F & 0xF is 15, which gives
            // "3F".
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

std::expected<sqlite::Connection, OpenError> connect(const std::string& name, int flags,
                                                     search_index::LabTestWords lab_test_words = {}) {
    auto connection = sqlite::Connection::open(name, flags | kCommonFlags);
    if (!connection) {
        return std::unexpected(OpenError{"无法打开数据库", std::move(connection.error())});
    }
    connection->use_extended_result_codes();
    if (auto timeout = connection->set_busy_timeout(kBusyTimeoutMilliseconds); !timeout) {
        return std::unexpected(OpenError{"无法打开数据库", std::move(timeout.error())});
    }
    if (auto defined = search_index::define_functions(*connection, std::move(lab_test_words)); !defined) {
        return std::unexpected(OpenError{"无法打开数据库", defined.error().payload()});
    }
    return std::move(*connection);
}

// Nothing means the read failed. A new, empty database answers 0, which is a valid version below
// the first migration step.
std::optional<int64_t> user_version(sqlite::Connection& connection) {
    return sqlite::count(connection, "PRAGMA user_version");
}

// The flag stays false, so open_with_read_only_fallback returns this refusal at once; the empty
// cause makes describe() give the message alone.
OpenError newer_version(int64_t version) {
    return OpenError{"数据库文件由更新版本的应用创建（格式版本 " + std::to_string(version) +
                         "，本版本最高支持 " + std::to_string(schema::kCurrentVersion) +
                         "），请升级应用后再打开；文件未作任何改动",
                     ""};
}

// Runs every migration step above the file's version in one transaction
// (a second process opening the same file at the same moment waits for the
// write lock, then finds the file already up to date).
std::expected<void, OpenError> migrate(sqlite::Connection& connection) {
    auto transaction = sqlite::Transaction::begin(connection, sqlite::Transaction::Mode::Write);
    if (!transaction) {
        return std::unexpected(failure(connection, "初始化表失败"));
    }
    // Read under the write lock; a version read earlier could be out of date by the time the steps
    // run, and a step could be applied twice.
    const auto version = user_version(connection);
    if (!version) {
        return std::unexpected(failure(connection, "无法读取数据库版本"));
    }
    if (*version > schema::kCurrentVersion) {
        return std::unexpected(newer_version(*version));
    }
    if (*version == schema::kCurrentVersion) {
        return {};  // nothing to do; the transaction rolls back
    }
    // Steps run in array order, so kMigrations must list them by ascending version. A file at
    // version 1 skips step 1 and starts with step 2. Returning on an error drops the transaction,
    // which undoes the steps already run.
    for (const schema::Migration& step : schema::kMigrations) {
        if (step.version > *version) {
            if (auto done = connection.execute_batch(step.sql); !done) {
                return std::unexpected(failure(connection, "初始化表失败"));
            }
        }
    }
    const std::string set_version = "PRAGMA user_version=" + std::to_string(schema::kCurrentVersion);
    if (!connection.execute_batch(set_version) || !transaction->commit()) {
        return std::unexpected(failure(connection, "初始化表失败"));
    }
    return {};
}

std::expected<sqlite::Connection, OpenError> open_read_write_once(const std::string& path,
                                                                  const search_index::LabTestWords& words) {
    auto connection = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, words);
    if (!connection) {
        return connection;
    }
    if (!connection->execute_batch(schema::kConnectionPragmas)) {
        return std::unexpected(failure(*connection, "无法设置数据库日志模式"));
    }
    if (auto migrated = migrate(*connection); !migrated) {
        return std::unexpected(std::move(migrated.error()));
    }
    if (auto watched = search_index::watch_sources(*connection); !watched) {
        return std::unexpected(OpenError{"初始化表失败", watched.error().payload()});
    }
    return connection;
}

// Opens for writing, trying again for as long as a statement waits for a
// lock while another process is preparing the same file (two first starts
// at once): only a failure that outlasts it is reported.
std::expected<sqlite::Connection, OpenError> open_read_write(const std::string& path,
                                                             const search_index::LabTestWords& words) {
    constexpr auto kPause = std::chrono::milliseconds(20);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMilliseconds);
    while (true) {
        auto connection = open_read_write_once(path, words);
        if (connection || !connection.error().contended || std::chrono::steady_clock::now() >= deadline) {
            return connection;
        }
        std::this_thread::sleep_for(kPause);
    }
}

std::expected<sqlite::Connection, OpenError> open_read_only(const std::string& path,
                                                            const search_index::LabTestWords& words) {
    auto connection = connect(path, SQLITE_OPEN_READONLY, words);
    std::optional<int64_t> version;
    if (connection) {
        version = user_version(*connection);
    }
    if (!version) {
        // Even a reader needs the WAL's shared-memory file; where that cannot
        // be made, read the file as it stands.
        connection = connect(file_uri(path) + "?immutable=1", SQLITE_OPEN_READONLY, words);
        if (!connection) {
            return connection;
        }
        version = user_version(*connection);
        if (!version) {
            return std::unexpected(failure(*connection, "无法读取数据库"));
        }
    }
    if (*version > schema::kCurrentVersion) {
        return std::unexpected(newer_version(*version));
    }
    if (*version < schema::kCurrentVersion) {
        return std::unexpected(
            OpenError{"数据库文件需要升级到新的格式，但现在无法写入（磁盘已满或文件不可写）", ""});
    }
    (void)connection->execute_batch("PRAGMA query_only=ON");
    return connection;
}

// Opens a file that is never written while it is read (a safety copy) as
// immutable: SQLite then takes no lock and makes no journal or
// shared-memory file beside it.
std::expected<sqlite::Connection, OpenError> open_immutable(const std::string& path) {
    // Immutable mode ignores any WAL file. Nothing is missed here, since a copy made by VACUUM
    // INTO is complete in its one file.
    return connect(file_uri(path) + "?mode=ro&immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
}

}  // namespace

std::string OpenError::describe() const {
    if (message.empty()) {
        return cause;
    }
    if (cause.empty()) {
        return message;
    }
    return message + ": " + cause;
}

std::expected<std::unique_ptr<Database>, OpenError> Database::open(
    const std::string& path, Access access, const search_index::LabTestWords& lab_test_words) {
    const bool read_only = access == Access::ReadOnly;
    auto connection =
        read_only ? open_read_only(path, lab_test_words) : open_read_write(path, lab_test_words);
    if (!connection) {
        return std::unexpected(std::move(connection.error()));
    }
    return std::unique_ptr<Database>(new Database(std::move(*connection), read_only));
}

std::expected<std::unique_ptr<Database>, OpenError> Database::open_with_read_only_fallback(
    const std::string& path, const search_index::LabTestWords& lab_test_words) {
    auto database = open(path, Access::ReadWrite, lab_test_words);
    if (database || !database.error().read_only_may_work) {
        return database;
    }
    if (auto read_only = open(path, Access::ReadOnly, lab_test_words)) {
        return read_only;
    }
    return database;
}

std::expected<std::unique_ptr<Database>, OpenError> Database::load_copy(const std::string& path) {
    auto source = open_immutable(path);
    if (!source) {
        return std::unexpected(std::move(source.error()));
    }
    auto memory = connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!memory) {
        return std::unexpected(std::move(memory.error()));
    }
    if (auto copied = memory->copy_from(*source); !copied) {
        return std::unexpected(OpenError{"无法读取数据库副本", std::move(copied.error())});
    }
    if (!memory->execute_batch("PRAGMA foreign_keys=ON")) {
        return std::unexpected(failure(*memory, "无法读取数据库副本"));
    }
    if (auto migrated = migrate(*memory); !migrated) {
        return std::unexpected(std::move(migrated.error()));
    }
    // The memory connection itself is writable, as migrate needs. The true passed here is what
    // makes write() refuse changes, which would otherwise vanish with the memory database.
    return std::unique_ptr<Database>(new Database(std::move(*memory), true));
}

Result<bool> Database::copy_holds_family_data(const std::string& path) {
    auto source = open_immutable(path);
    if (!source) {
        return fail(AppError::storage(source.error().describe()));
    }
    // Each EXISTS stops at its first row, so large tables cost little. Settings and the master key
    // do not count: a copy holding only those answers false.
    const auto found =
        sqlite::count(*source,
                      "SELECT EXISTS (SELECT 1 FROM family_members) OR "
                      "EXISTS (SELECT 1 FROM vital_signs) OR EXISTS (SELECT 1 FROM medical_records)");
    if (!found) {
        return fail(AppError::storage("无法读取数据库副本 " + path + ": " + source->last_error()));
    }
    return *found != 0;
}

Database::Database(sqlite::Connection connection, bool read_only)
    : connection_(std::move(connection)), read_only_(read_only) {}

Database::~Database() = default;

Result<bool> Database::has_master_password() const {
    std::lock_guard lock(mutex_);
    KF_TRY_ASSIGN(const auto counts, sqlite::list<int64_t>(connection_, "SELECT COUNT(*) FROM master_key",
                                                           [](const sqlite::Statement& row, int64_t& out) {
                                                               return row.read_int64(0, out);
                                                           }));
    // COUNT(*) yields exactly one row, and list drops a row its reader rejects; any other size
    // therefore means the count was unreadable, not that no password is set.
    if (counts.size() != 1) {
        return fail(AppError::storage("master_key: 行数无法读取"));
    }
    return counts.front() > 0;
}

Result<std::optional<MasterKeyRow>> Database::get_master_key() const {
    std::lock_guard lock(mutex_);
    KF_TRY_ASSIGN(const auto stored,
                  sqlite::list<int64_t>(
                      connection_, "SELECT COUNT(*) FROM master_key WHERE id=1",
                      [](const sqlite::Statement& row, int64_t& out) { return row.read_int64(0, out); }));
    KF_TRY_ASSIGN(auto rows,
                  sqlite::list<MasterKeyRow>(
                      connection_, "SELECT salt, verifier, encrypted_key FROM master_key WHERE id=1",
                      [](const sqlite::Statement& row, MasterKeyRow& out) {
                          return row.read_text(0, out.salt) && row.read_text(1, out.verifier) &&
                                 row.read_text(2, out.encrypted_key);
                      }));
    // The count exposes a row that list silently dropped. Stored 1 with 0 rows read is an error,
    // while 0 and 0 means that no key is set; without this check an unreadable key would look like
    // a first-time setup.
    if (stored.size() != 1 || static_cast<std::size_t>(stored.front()) != rows.size()) {
        return fail(AppError::storage("master_key: 主密钥记录无法读取"));
    }
    if (rows.empty()) {
        return std::optional<MasterKeyRow>();
    }
    return std::optional<MasterKeyRow>(std::move(rows.front()));
}

Result<void> Database::save_master_key(const MasterKeyRow& row) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute(connection,
                               "INSERT OR REPLACE INTO master_key (id, salt, verifier, encrypted_key) "
                               "VALUES (1, ?1, ?2, ?3)",
                               row.salt, row.verifier, row.encrypted_key);
    });
}

Result<bool> Database::create_master_key(const MasterKeyRow& row) {
    bool created = false;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY(sqlite::execute(connection,
                               "INSERT INTO master_key (id, salt, verifier, encrypted_key) "
                               "VALUES (1, ?1, ?2, ?3) ON CONFLICT(id) DO NOTHING",
                               row.salt, row.verifier, row.encrypted_key));
        // Read inside the operation, while the mutex is held, because the next write on this
        // connection overwrites the number. It is 1 after an insert and 0 when the conflict clause
        // skipped it.
        created = connection.changes() == 1;
        return {};
    }));
    return created;
}

Result<std::vector<SearchHit>> Database::search(std::string_view query, const std::string& member_id) {
    std::lock_guard lock(mutex_);
    return search_index::find(connection_, query, member_id);
}

Result<void> Database::copy_to(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // VACUUM cannot run inside a transaction, so this statement stands alone. Binding the path
    // means quotes in it need no escaping.
    return sqlite::execute(connection_, "VACUUM INTO ?1", path);
}

Result<void> Database::wipe_all() {
    // The family's tables and the deleted items, then the settings and the master key.
    static constexpr std::array<const char*, 2> kAppRows = {"DELETE FROM settings", "DELETE FROM master_key"};
    return write([&](sqlite::Connection& connection) -> Result<void> {
        auto deleted = sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            KF_TRY(sqlite::execute_each(connection, schema::kEmptyFamilyTables));
            KF_TRY(sqlite::execute_each(connection, kAppRows));
            // The rows' deletions took their entries; FTS5 would still keep
            // their terms in its pages until a merge.
            return search_index::clear(connection);
        });
        if (!deleted) {
            return deleted;
        }
        // The WAL still holds earlier copies of every page; fold it into the
        // file (whose deleted content secure_delete has zeroed) and cut it to nothing.
        if (auto checkpointed = connection.checkpoint_truncate(); !checkpointed) {
            return fail(AppError::storage(std::move(checkpointed.error())));
        }
        return {};
    });
}

}  // namespace kinfolio
