#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "db/sqlite_connection.h"
#include "db/sqlite_transaction.h"
#include "errors/app_error.h"

// Building blocks shared by the Database operations. Each runs one statement
// from preparation to finalization; the caller holds the Database mutex for
// the whole call. Values are bound to ?1, ?2, ... in the order given.

namespace kinfolio::sqlite {

// Runs a write statement whose values `bind(statement)` binds. A refused
// prepare, bind or step is Storage with the engine's message for that call.
template <typename Bind>
Result<void> execute_bound(Connection& connection, std::string_view sql, Bind bind) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return fail(AppError::storage(std::move(statement.error())));
    }
    if (!bind(*statement) || statement->step() != StepResult::Done) {
        return fail(AppError::storage(connection.last_error()));
    }
    return {};
}

// Runs a write statement with `values` bound to ?1, ?2, ...
template <typename... Values>
Result<void> execute(Connection& connection, std::string_view sql, const Values&... values) {
    return execute_bound(connection, sql,
                         [&](Statement& statement) { return statement.bind_all(values...); });
}

// Runs `body()` (a Result<void>) inside one write transaction: committed
// when it succeeds, rolled back when it or the commit fails.
template <typename Body>
Result<void> in_write_transaction(Connection& connection, Body body) {
    auto transaction = Transaction::begin(connection, Transaction::Mode::Write);
    if (!transaction) {
        return fail(AppError::storage(std::move(transaction.error())));
    }
    if (auto done = body(); !done) {
        return done;
    }
    if (auto committed = transaction->commit(); !committed) {
        return fail(AppError::storage(std::move(committed.error())));
    }
    return {};
}

// Runs write statements in turn, each with the same values, and stops at the
// first one refused. Run them inside a Transaction to make them one change.
template <typename... Values>
Result<void> execute_each(Connection& connection, std::span<const char* const> statements,
                          const Values&... values) {
    for (const char* sql : statements) {
        if (auto done = execute(connection, sql, values...); !done) {
            return done;
        }
    }
    return {};
}

// Runs a query and maps every row with `read_row(statement, record)`, which
// returns false for an unreadable row; such rows are left out. A refused
// prepare or bind, and a step that fails part-way (a damaged file, an I/O
// error), are Storage: a list cut short must never pass for the whole list,
// least of all in a backup (which also compares what it read with the
// number of rows stored, see Database::read_backup).
template <typename Record, typename ReadRow, typename... Values>
Result<std::vector<Record>> list(Connection& connection, std::string_view sql, ReadRow read_row,
                                 const Values&... values) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return fail(AppError::storage(std::move(statement.error())));
    }
    if (!statement->bind_all(values...)) {
        return fail(AppError::storage(connection.last_error()));
    }
    std::vector<Record> records;
    StepResult step;
    while ((step = statement->step()) == StepResult::Row) {
        // Fill the record in place; drop it again if the row is unreadable.
        if (!read_row(*statement, records.emplace_back())) {
            records.pop_back();
        }
    }
    if (step == StepResult::Error) {
        return fail(AppError::storage(connection.last_error()));
    }
    return records;
}

// Runs a query and maps its first row only. Absent when the query cannot run,
// yields no row, or that row is unreadable.
template <typename Record, typename ReadRow, typename... Values>
std::optional<Record> first_row(Connection& connection, std::string_view sql, ReadRow read_row,
                                const Values&... values) {
    auto statement = connection.prepare(sql);
    if (!statement || !statement->bind_all(values...) || statement->step() != StepResult::Row) {
        return std::nullopt;
    }
    Record record;
    if (!read_row(*statement, record)) {
        return std::nullopt;
    }
    return record;
}

// Runs a COUNT(*) query. Absent when it cannot run or its value is not an integer.
template <typename... Values>
std::optional<int64_t> count(Connection& connection, std::string_view sql, const Values&... values) {
    return first_row<int64_t>(
        connection, sql, [](const Statement& row, int64_t& out) { return row.read_int64(0, out); },
        values...);
}

}  // namespace kinfolio::sqlite
