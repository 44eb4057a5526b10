#include "db/database.h"

#include <sqlite3.h>

#include <array>
#include <utility>

#include "db/schema.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// How long a statement waits for a lock held by another process.
constexpr int kBusyTimeoutMilliseconds = 5000;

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

std::expected<std::unique_ptr<Database>, OpenError> Database::open(const std::string& path) {
    // No SQLite mutex: the Database's own mutex serialises every use.
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    auto connection = sqlite::Connection::open(path, kFlags);
    if (!connection) {
        return std::unexpected(OpenError{"无法打开数据库", std::move(connection.error())});
    }
    connection->use_extended_result_codes();
    if (auto timeout = connection->set_busy_timeout(kBusyTimeoutMilliseconds); !timeout) {
        return std::unexpected(OpenError{"无法打开数据库", std::move(timeout.error())});
    }
    if (auto pragmas = connection->execute_batch(schema::kConnectionPragmas); !pragmas) {
        return std::unexpected(OpenError{"无法设置数据库日志模式", std::move(pragmas.error())});
    }

    std::unique_ptr<Database> database(new Database(std::move(*connection)));
    {
        std::lock_guard lock(database->mutex_);
        if (auto created = database->connection_.execute_batch(schema::kCreateSchema); !created) {
            return std::unexpected(OpenError{"初始化表失败", std::move(created.error())});
        }
    }
    return database;
}

Database::Database(sqlite::Connection connection) : connection_(std::move(connection)) {}

Database::~Database() = default;

bool Database::has_master_password() const {
    std::lock_guard lock(mutex_);
    return sqlite::count(connection_, "SELECT COUNT(*) FROM master_key").value_or(0) > 0;
}

std::optional<MasterKeyRow> Database::get_master_key() const {
    std::lock_guard lock(mutex_);
    return sqlite::first_row<MasterKeyRow>(
        connection_, "SELECT salt, verifier, encrypted_key FROM master_key WHERE id=1",
        [](const sqlite::Statement& row, MasterKeyRow& out) {
            return row.read_text(0, out.salt) && row.read_text(1, out.verifier) &&
                   row.read_text(2, out.encrypted_key);
        });
}

Result<void> Database::save_master_key(const MasterKeyRow& row) {
    std::lock_guard lock(mutex_);
    return sqlite::execute(connection_,
                           "INSERT OR REPLACE INTO master_key (id, salt, verifier, encrypted_key) "
                           "VALUES (1, ?1, ?2, ?3)",
                           row.salt, row.verifier, row.encrypted_key);
}

int64_t Database::stored_bytes() const {
    std::lock_guard lock(mutex_);
    const int64_t pages = sqlite::count(connection_, "PRAGMA page_count").value_or(0);
    const int64_t page_size = sqlite::count(connection_, "PRAGMA page_size").value_or(0);
    return pages * page_size;
}

Result<void> Database::wipe_all() {
    // Children before their members; each statement commits on its own and
    // the sequence stops at the first failure.
    static constexpr std::array<const char*, 5> kDeletes = {
        "DELETE FROM vital_signs",  "DELETE FROM medical_records", "DELETE FROM family_members",
        "DELETE FROM settings",     "DELETE FROM master_key",
    };
    std::lock_guard lock(mutex_);
    return sqlite::execute_each(connection_, kDeletes);
}

}  // namespace kinfolio
