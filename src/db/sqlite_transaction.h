#pragma once

#include <expected>
#include <string>

#include "db/sqlite_connection.h"

namespace kinfolio::sqlite {

// One transaction on a connection, rolled back when it goes out of scope
// without commit() (an early return, a failed statement). Move-only; the
// connection must outlive it.
class Transaction {
public:
    enum class Mode {
        Read,   // BEGIN: a consistent snapshot for several reads
        Write,  // BEGIN IMMEDIATE: takes the write lock at once, so a busy
                // database is waited for (busy timeout) before any change
    };

    static std::expected<Transaction, std::string> begin(Connection& connection, Mode mode);

    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; the error is the engine's message (the transaction is then
    // rolled back by the destructor).
    std::expected<void, std::string> commit();

private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}

    Connection* connection_;  // null once committed or moved from
};

}  // namespace kinfolio::sqlite
