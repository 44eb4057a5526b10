#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace kinfolio::sqlite {

// Outcome of one sqlite3_step.
enum class StepResult { Row, Done, Error };

// Owns one prepared statement and finalizes it when destroyed. Move-only.
// Made by Connection::prepare; must not outlive its connection.
//
// Binding: parameters are numbered from 1 (?1 is index 1). Texts are bound
// without copying (SQLITE_STATIC), so a bound text must stay alive and
// unchanged until the statement is destroyed, reset or rebound. Every bind
// returns false when SQLite refuses it; the connection's last_error() then
// describes why.
//
// Reading: the column readers follow the storage layer's strict mapping and
// return false when the column's stored type does not fit the field; they
// never let SQLite convert a value from one type to another.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool bind(int index, std::string_view text);
    bool bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    bool bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    // Binds a copy of `text` (SQLITE_TRANSIENT), for a text made only to be bound.
    bool bind_copy(int index, std::string_view text);
    bool bind(int index, bool flag);  // as the integer 1 or 0
    // Binds `bytes` as a BLOB (not copied: they must outlive the step).
    bool bind_blob(int index, std::string_view bytes);
    bool bind(int index, int64_t value);
    bool bind(int index, std::optional<double> value);   // absent binds NULL
    bool bind(int index, std::optional<int32_t> value);  // absent binds NULL
    // A list as one text, its elements joined by commas (copied: the text is
    // made here). Texts must hold no comma.
    bool bind(int index, const std::vector<std::string>& texts);
    bool bind(int index, const std::vector<int64_t>& numbers);

    // Binds `values` to ?1, ?2, ... in order; stops at the first refusal.
    template <typename... Values>
    bool bind_all(const Values&... values) {
        int index = 0;
        return (bind(++index, values) && ...);
    }

    StepResult step();

    // Rewinds the statement so it can run again and clears its bindings.
    void reset();

    // Reads column `column` (from 0) of the current row into `out`.
    // Text: only a TEXT value holding valid UTF-8.
    bool read_text(int column, std::string& out) const;
    // Reads a BLOB column's bytes into `out` (an empty BLOB reads as "").
    bool read_blob(int column, std::string& out) const;
    // Flag: only an INTEGER within the 32-bit signed range; nonzero is true.
    bool read_flag(int column, bool& out) const;
    // 64-bit integer: only an INTEGER.
    bool read_int64(int column, int64_t& out) const;
    // Optional float: NULL is absent, REAL its value, INTEGER the equal float.
    bool read_optional_double(int column, std::optional<double>& out) const;
    // Optional 32-bit integer: NULL is absent, an INTEGER within range its value.
    bool read_optional_int32(int column, std::optional<int32_t>& out) const;

    // The reader that fits `out`'s type (for reading a row field by field).
    bool read(int column, std::string& out) const { return read_text(column, out); }
    bool read(int column, bool& out) const { return read_flag(column, out); }
    bool read(int column, int64_t& out) const { return read_int64(column, out); }
    bool read(int column, std::optional<double>& out) const { return read_optional_double(column, out); }
    bool read(int column, std::optional<int32_t>& out) const { return read_optional_int32(column, out); }
    // A list bound as above: a TEXT of comma-separated elements ("" is the
    // empty list); a number list only of decimal integers.
    bool read(int column, std::vector<std::string>& out) const;
    bool read(int column, std::vector<int64_t>& out) const;

private:
    sqlite3_stmt* handle_ = nullptr;
};

}  // namespace kinfolio::sqlite
