/*
 * Wraps one sqlite3 handle and turns SQLite's result codes into std::expected values with the
 * engine's message. open creates the handle, the Connection closes it, and moving leaves the
 * source with a null handle. Most failures are read back through last_error, which reflects the
 * latest call on the handle, so no other call may come between a failure and reading it. C++
 * functions can be registered for use in SQL; a small callback translates their arguments, results
 * and exceptions.
 */
#include "db/sqlite_connection.h"

#include <sqlite3.h>

#include <memory>
#include <utility>
#include <vector>

namespace kinfolio::sqlite {
namespace {

// The user data is the TextFunction that define_text_function handed over. Exceptions are turned
// into SQL errors here because they must not unwind through SQLite's C code.
void call_text_function(sqlite3_context* context, int count, sqlite3_value** values) {
    const auto& function = *static_cast<const Connection::TextFunction*>(sqlite3_user_data(context));
    std::vector<std::string_view> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The text is asked for before its size: sqlite3_value_text may convert the value to
        // UTF-8, and the byte count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        const int size = sqlite3_value_bytes(values[i]);
        arguments.emplace_back(text == nullptr ? std::string_view() : std::string_view(text, size));
    }
    try {
        const std::string answer = function(arguments);
        // SQLITE_TRANSIENT makes SQLite copy the answer, which is destroyed when this block ends.
        sqlite3_result_text64(context, answer.data(), answer.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

void drop_text_function(void* function) {
    delete static_cast<Connection::TextFunction*>(function);
}

}  // namespace

std::expected<Connection, std::string> Connection::open(const std::string& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // SQLite hands back a connection even when opening fails (it carries the
    // error message); owning it here closes it on every path.
    Connection connection(handle);
    // The handle is null only when SQLite could not allocate it; there is then no connection to
    // ask, so the message comes from the result code.
    if (rc != SQLITE_OK) {
        return std::unexpected(handle != nullptr ? connection.last_error() : std::string(sqlite3_errstr(rc)));
    }
    return connection;
}

Connection::~Connection() {
    if (handle_ != nullptr) {
        // With statements still unfinalized, sqlite3_close_v2 puts off the real close until the
        // last of them is finalized.
        sqlite3_close_v2(handle_);
    }
}

Connection::Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    // Without this check a self-move would close the handle and then keep using it.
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

std::expected<void, std::string> Connection::define_text_function(const std::string& name, int arguments,
                                                                  TextFunction function) {
    auto owned = std::make_unique<TextFunction>(std::move(function));
    // SQLite calls drop_text_function on the copy also when defining fails.
    const int rc =
        sqlite3_create_function_v2(handle_, name.c_str(), arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   owned.release(), call_text_function, nullptr, nullptr, drop_text_function);
    if (rc != SQLITE_OK) {
        return std::unexpected(last_error());
    }
    return {};
}

std::expected<void, std::string> Connection::checkpoint_truncate() {
    // A null database name checkpoints all attached databases, not only main.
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
    // -1 copies all remaining pages in one step. A complete copy answers SQLITE_DONE, not
    // SQLITE_OK, hence the test below.
    const int stepped = sqlite3_backup_step(backup, -1);
    // finish releases the backup whatever the outcome and reports the first failure.
    const int finished = sqlite3_backup_finish(backup);
    // An error of the step is reported ahead of that of finish, as it is the earlier cause.
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        return std::unexpected(std::string(sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished)));
    }
    return {};
}

std::expected<Statement, std::string> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* handle = nullptr;
    // The length is passed, so `sql` need not end in a null character. Text after the first
    // statement is ignored, because no tail pointer is asked for.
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
