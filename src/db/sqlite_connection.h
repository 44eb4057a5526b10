#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "db/sqlite_statement.h"

struct sqlite3;

namespace kinfolio::sqlite {

// Owns one SQLite connection handle and closes it when destroyed. Move-only.
// The connection carries no lock of its own: whoever uses it must make sure
// that only one thread touches it at a time (Database holds its mutex).
class Connection {
public:
    // Opens `path` with sqlite3_open_v2 and `flags`. On failure returns the
    // engine's message for the attempt; the handle SQLite allocates even
    // for a failed open is closed before returning.
    static std::expected<Connection, std::string> open(const std::string& path, int flags);

    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Makes failures report extended result codes (sqlite3_extended_result_codes).
    void use_extended_result_codes();

    // Lets a statement wait up to `milliseconds` for a lock another
    // connection holds before it fails. The error is the engine's message.
    std::expected<void, std::string> set_busy_timeout(int milliseconds);

    // Runs a batch of statements with sqlite3_exec, ignoring any result rows.
    // The batch stops at the first failing statement; the error is the
    // engine's message for it.
    std::expected<void, std::string> execute_batch(const std::string& sql);

    // Copies every frame of the WAL into the database file and truncates the
    // WAL to zero bytes (a TRUNCATE checkpoint). Fails, with the engine's
    // message, when the checkpoint could not run to its end.
    std::expected<void, std::string> checkpoint_truncate();

    // Replaces this connection's main database with a page-by-page copy of
    // `source`'s main database (SQLite's online backup API, in one step).
    // The error is the engine's message.
    std::expected<void, std::string> copy_from(Connection& source);

    // A deterministic SQL function of text arguments answering text: the
    // arguments reach `function` as UTF-8 ("" for NULL); `arguments` is
    // their number, or -1 for any number. The function is this
    // connection's alone and is dropped with it. The error is the engine's
    // message.
    using TextFunction = std::function<std::string(std::span<const std::string_view> arguments)>;
    std::expected<void, std::string> define_text_function(const std::string& name, int arguments,
                                                          TextFunction function);

    // Prepares one statement. The error is the engine's message for the
    // failed prepare. The statement must be destroyed before this connection.
    std::expected<Statement, std::string> prepare(std::string_view sql);

    // The engine's message for the most recent failed call on this
    // connection (sqlite3_errmsg). Read it right after the failing call.
    std::string last_error() const;
    // The extended result code of that call (sqlite3_extended_errcode).
    int last_error_code() const;
    // Rows changed by the last finished write statement (sqlite3_changes64).
    int64_t changes() const;

private:
    explicit Connection(sqlite3* handle) : handle_(handle) {}

    sqlite3* handle_ = nullptr;
};

}  // namespace kinfolio::sqlite
