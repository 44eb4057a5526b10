#include "db/sqlite_transaction.h"

#include <utility>

namespace kinfolio::sqlite {

std::expected<Transaction, std::string> Transaction::begin(Connection& connection, Mode mode) {
    if (auto begun = connection.execute_batch(mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN"); !begun) {
        return std::unexpected(std::move(begun.error()));
    }
    return Transaction(connection);
}

Transaction::~Transaction() {
    if (connection_ != nullptr) {
        // Nothing to report from a destructor; a failed rollback leaves the
        // engine to roll back when the connection closes.
        (void)connection_->execute_batch("ROLLBACK");
    }
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

std::expected<void, std::string> Transaction::commit() {
    if (auto committed = connection_->execute_batch("COMMIT"); !committed) {
        return committed;
    }
    connection_ = nullptr;
    return {};
}

}  // namespace kinfolio::sqlite
