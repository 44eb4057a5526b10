/*
 * Wraps the SQLite C connection calls so that failures come back as text in std::expected instead
 * of result codes. A handle is owned from the moment it exists, and moving a Connection nulls the
 * source, so each handle is closed once. Failing calls read their message from the handle straight
 * away, because a later call on the same connection can replace it.
 */
#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <utility>

namespace kinfolio::sqlite {

std::expected<Connection, std::string> Connection::open(const std::string& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // SQLite hands back a connection even when opening fails (it carries the
    // error message); owning it here closes it on every path.
    Connection connection(handle);
    if (rc != SQLITE_OK) {
        // Without a handle there is no connection to ask, so the text comes from the bare result
        // code. Either way it is copied into the string before `connection` closes the handle.
        return std::unexpected(handle != nullptr ? connection.last_error() : std::string(sqlite3_errstr(rc)));
    }
    return connection;
}

Connection::~Connection() {
    if (handle_ != nullptr) {
        sqlite3_close_v2(handle_);
    }
}

Connection::Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) {
            sqlite3_close_v2(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void Connection::use_extended_result_codes() {
    sqlite3_extended_result_codes(handle_, 1);
}

std::expected<void, std::string> Connection::set_busy_timeout(int milliseconds) {
    if (sqlite3_busy_timeout(handle_, milliseconds) != SQLITE_OK) {
        return std::unexpected(last_error());
    }
    return {};
}

std::expected<void, std::string> Connection::execute_batch(const std::string& sql) {
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::unexpected(last_error());
    }
    return {};
}

std::expected<void, std::string> Connection::checkpoint_truncate() {
    // The null database name checkpoints every attached database, not just main.
    const int rc = sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return std::unexpected(last_error());
    }
    return {};
}

std::expected<void, std::string> Connection::copy_from(Connection& source) {
    sqlite3_backup* backup = sqlite3_backup_init(handle_, "main", source.handle_, "main");
    if (backup == nullptr) {
        return std::unexpected(last_error());  // the error is left on the destination
    }
    // -1 copies all remaining pages in one call, and success is then SQLITE_DONE, not SQLITE_OK.
    const int stepped = sqlite3_backup_step(backup, -1);
    // finish releases the backup whatever the outcome and reports the first failure.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        // The step's code goes first because finish does not repeat a busy or locked step:
        // SQLITE_BUSY followed by a finish of SQLITE_OK must still fail.
        return std::unexpected(std::string(sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished)));
    }
    return {};
}

std::expected<Statement, std::string> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* handle = nullptr;
    // The length is passed because a string_view need not end in a NUL. With a null tail pointer,
    // text after the first statement is ignored.
    const int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
    Statement statement(handle);
    if (rc != SQLITE_OK) {
        return std::unexpected(last_error());
    }
    return statement;
}

std::string Connection::last_error() const {
    return sqlite3_errmsg(handle_);
}

int64_t Connection::changes() const {
    return sqlite3_changes64(handle_);
}

int Connection::last_error_code() const {
    return sqlite3_extended_errcode(handle_);
}

}  // namespace kinfolio::sqlite
