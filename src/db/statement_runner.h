#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "db/sqlite_connection.h"
#include "errors/app_error.h"

// Building blocks shared by the Database operations. Each runs one statement
// from preparation to finalization; the caller holds the Database mutex for
// the whole call. Values are bound to ?1, ?2, ... in the order given.

namespace kinfolio::sqlite {

// Runs a write statement. A refused prepare, bind or step is Storage with
// the engine's message for that call.
template <typename... Values>
Result<void> execute(Connection& connection, std::string_view sql, const Values&... values) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return fail(AppError::storage(std::move(statement.error())));
    }
    if (!statement->bind_all(values...) || statement->step() != StepResult::Done) {
        return fail(AppError::storage(connection.last_error()));
    }
    return {};
}

// Runs write statements in turn, each with the same values, and stops at the
// first one refused. Each commits on its own: what the earlier ones did stays.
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
// least of all in a backup. `expected_rows` only sizes the list up front
// (see count_hint); any number is safe.
template <typename Record, typename ReadRow, typename... Values>
Result<std::vector<Record>> list(Connection& connection, std::string_view sql, ReadRow read_row,
                                 std::size_t expected_rows, const Values&... values) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return fail(AppError::storage(std::move(statement.error())));
    }
    if (!statement->bind_all(values...)) {
        return fail(AppError::storage(connection.last_error()));
    }
    std::vector<Record> records;
    records.reserve(expected_rows);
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

// The number a COUNT(*) query answers, as a capacity for the list that
// follows it under the same hold of the lock; 0 when the count fails. Growing
// a list of thousands of records step by step costs several times what
// stepping the rows does (every regrowth moves all records into fresh
// memory), so long lists are sized once up front.
template <typename... Values>
std::size_t count_hint(Connection& connection, std::string_view sql, const Values&... values) {
    const int64_t rows = count(connection, sql, values...).value_or(0);
    return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

}  // namespace kinfolio::sqlite
