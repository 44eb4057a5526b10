/*
 * Wraps a prepared statement: values are bound, step advances it, columns are read, and reset
 * readies it for another run. Parameter indexes start at 1 and column indexes at 0, as in SQLite.
 * The readers are strict about the stored type and return false on a mismatch instead of letting
 * SQLite convert the value. Lists are stored as one comma-separated text, written by the vector
 * binds and split again by the matching reads.
 */
#include "db/sqlite_statement.h"

#include <sqlite3.h>

#include <charconv>
#include <utility>

#include "text/utf8.h"

namespace kinfolio::sqlite {

Statement::~Statement() {
    sqlite3_finalize(handle_);  // a no-op for a null handle
}

Statement::Statement(Statement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// SQLITE_STATIC means no copy is made: the characters behind `text` must stay alive and unchanged
// until the parameter is bound again, cleared by reset, or the statement is finalized. Use
// bind_copy for a temporary.
bool Statement::bind(int index, std::string_view text) {
    return sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
           SQLITE_OK;
}

bool Statement::bind_blob(int index, std::string_view bytes) {
    // A zero-length BLOB still binds a BLOB (a null pointer would bind NULL).
    static constexpr char kNothing = 0;
    return sqlite3_bind_blob64(handle_, index, bytes.empty() ? &kNothing : bytes.data(), bytes.size(),
                               SQLITE_STATIC) == SQLITE_OK;
}

bool Statement::bind_copy(int index, std::string_view text) {
    return sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

bool Statement::bind(int index, bool flag) {
    return sqlite3_bind_int(handle_, index, flag ? 1 : 0) == SQLITE_OK;
}

bool Statement::bind(int index, int64_t value) {
    return sqlite3_bind_int64(handle_, index, value) == SQLITE_OK;
}

// An empty optional is stored as NULL, which read_optional_double turns back into an empty
// optional.
bool Statement::bind(int index, std::optional<double> value) {
    const int rc = value ? sqlite3_bind_double(handle_, index, *value) : sqlite3_bind_null(handle_, index);
    return rc == SQLITE_OK;
}

bool Statement::bind(int index, std::optional<int32_t> value) {
    const int rc = value ? sqlite3_bind_int(handle_, index, *value) : sqlite3_bind_null(handle_, index);
    return rc == SQLITE_OK;
}

namespace {

// Returns views into `text`, so it must outlive them. Empty text gives no parts, while empty parts
// between or after commas are kept: "a,,b" gives "a", "" and "b".
std::vector<std::string_view> split_commas(std::string_view text) {
    std::vector<std::string_view> parts;
    if (text.empty()) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

}  // namespace

// The texts must not contain commas, since reading splits at each one. An empty list is stored as
// "", not NULL, and reads back as an empty list.
bool Statement::bind(int index, const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t position = 0; position < texts.size(); ++position) {
        joined += (position == 0 ? "" : ",") + texts[position];
    }
    // `joined` ends with this call, so SQLite has to take its own copy.
    return bind_copy(index, joined);
}

bool Statement::bind(int index, const std::vector<int64_t>& numbers) {
    std::string joined;
    for (std::size_t position = 0; position < numbers.size(); ++position) {
        joined += (position == 0 ? "" : ",") + std::to_string(numbers[position]);
    }
    return bind_copy(index, joined);
}

bool Statement::read(int column, std::vector<std::string>& out) const {
    std::string text;
    if (!read_text(column, text)) {
        return false;
    }
    out.clear();
    for (const std::string_view part : split_commas(text)) {
        out.emplace_back(part);
    }
    return true;
}

// `out` is cleared once the column proves to be text, so after a bad number it holds the ones
// parsed before it; use it only when the answer is true.
bool Statement::read(int column, std::vector<int64_t>& out) const {
    std::string text;
    if (!read_text(column, text)) {
        return false;
    }
    out.clear();
    for (const std::string_view part : split_commas(text)) {
        int64_t number = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        // The whole part must be a number that fits in int64: "12x", an empty part as in "1,,2",
        // and an overflowing value all make the read fail.
        if (error != std::errc() || end != part.data() + part.size() || part.empty()) {
            return false;
        }
        out.push_back(number);
    }
    return true;
}

StepResult Statement::step() {
    switch (sqlite3_step(handle_)) {
        case SQLITE_ROW:
            return StepResult::Row;
        case SQLITE_DONE:
            return StepResult::Done;
        default:
            return StepResult::Error;
    }
}

void Statement::reset() {
    // The result is ignored because sqlite3_reset repeats the error of the last step, which step
    // has already reported.
    sqlite3_reset(handle_);
    // sqlite3_reset keeps the bindings, so they are cleared separately. Otherwise the next run
    // could still see old values, or pointers bound with SQLITE_STATIC whose text is gone.
    sqlite3_clear_bindings(handle_);
}

bool Statement::read_text(int column, std::string& out) const {
    // The type is checked before sqlite3_column_text is called, as that call would convert a
    // number to text. NULL is refused as well.
    if (sqlite3_column_type(handle_, column) != SQLITE_TEXT) {
        return false;
    }
    // sqlite3_column_text may be null for an empty text; bytes is then 0.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
    const std::string_view text = size == 0 ? std::string_view() : std::string_view(data, size);
    // Text that is not valid UTF-8 counts as unreadable, and `out` keeps its previous value.
    if (!text::is_valid_utf8(text)) {
        return false;
    }
    out.assign(text);
    return true;
}

bool Statement::read_blob(int column, std::string& out) const {
    if (sqlite3_column_type(handle_, column) != SQLITE_BLOB) {
        return false;
    }
    const auto* data = static_cast<const char*>(sqlite3_column_blob(handle_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
    // SQLite returns a null pointer for a zero-length BLOB, which becomes an empty string here.
    out.assign(data == nullptr ? std::string_view() : std::string_view(data, size));
    return true;
}

bool Statement::read_flag(int column, bool& out) const {
    int64_t value = 0;
    // Any nonzero integer within 32 bits reads as true; a larger one, such as 4294967296, is
    // refused.
    if (!read_int64(column, value) || !std::in_range<int32_t>(value)) {
        return false;
    }
    out = value != 0;
    return true;
}

bool Statement::read_int64(int column, int64_t& out) const {
    if (sqlite3_column_type(handle_, column) != SQLITE_INTEGER) {
        return false;
    }
    out = sqlite3_column_int64(handle_, column);
    return true;
}

bool Statement::read_optional_double(int column, std::optional<double>& out) const {
    switch (sqlite3_column_type(handle_, column)) {
        case SQLITE_NULL:
            out.reset();
            return true;
        case SQLITE_FLOAT:
            out = sqlite3_column_double(handle_, column);
            return true;
        // A whole number may be stored as an integer, depending on the column, so 5 is accepted
        // and read as 5.0.
        case SQLITE_INTEGER:
            out = static_cast<double>(sqlite3_column_int64(handle_, column));
            return true;
        default:
            return false;
    }
}

bool Statement::read_optional_int32(int column, std::optional<int32_t>& out) const {
    switch (sqlite3_column_type(handle_, column)) {
        case SQLITE_NULL:
            out.reset();
            return true;
        case SQLITE_INTEGER: {
            const int64_t value = sqlite3_column_int64(handle_, column);
            // The value is read with 64 bits first so that one out of range is refused instead of
            // cut short: 2147483647 passes, 2147483648 does not.
            if (!std::in_range<int32_t>(value)) {
                return false;
            }
            out = static_cast<int32_t>(value);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace kinfolio::sqlite
