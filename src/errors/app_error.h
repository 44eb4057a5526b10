#pragma once

#include <expected>
#include <string>
#include <utility>

namespace kinfolio {

// The core's one error type. Core operations return `Result<T>`; at the
// command boundary an AppError becomes its display text and nothing else
// of it crosses to the page.
class AppError {
public:
    enum class Kind {
        Crypto,   // key derivation, hashing or key wrapping failed; payload: the detail text
        Storage,  // the SQLite layer failed; payload: its message for the failing call
        Locked,   // a guarded command ran while no data key is held
    };

    static AppError crypto(std::string detail) { return AppError(Kind::Crypto, std::move(detail)); }
    static AppError storage(std::string message) { return AppError(Kind::Storage, std::move(message)); }
    static AppError locked() { return AppError(Kind::Locked, {}); }

    Kind kind() const { return kind_; }
    // The payload: the detail of Crypto, the SQLite message of Storage, empty for Locked.
    const std::string& payload() const { return payload_; }

    // The fixed Chinese text shown to the user, e.g. "数据库错误: UNIQUE constraint failed: ...".
    std::string display() const;

private:
    AppError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
};

template <typename T>
using Result = std::expected<T, AppError>;

// Shorthand for returning an error from a function that returns Result<T>.
inline std::unexpected<AppError> fail(AppError error) { return std::unexpected(std::move(error)); }

}  // namespace kinfolio
