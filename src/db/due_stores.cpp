// The Database operations on what is due: recurring items and the changes
// to the vaccination schedule.

#include "db/database.h"
#include "db/record_sql.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// The caller must hold `mutex_`, since this reads the connection without locking. The SQL is a
// static of each instantiation, built from the `order` of the first call, so every call for one
// `Record` has to pass the same order.
template <typename Record>
Result<std::vector<Record>> of_member(sqlite::Connection& connection, std::string_view order,
                                      const std::string& member_id) {
    static const std::string sql =
        record_sql::select<Record>("WHERE member_id=?1 ORDER BY " + std::string(order));
    return sqlite::list<Record>(connection, sql, record_sql::read_row<Record>, member_id);
}

}  // namespace

Result<void> Database::create_recurring_item(const RecurringItem& item) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute_bound(
            connection, record_sql::insert<RecurringItem>(),
            [&](sqlite::Statement& statement) { return record_sql::bind_insert(statement, item); });
    });
}

Result<void> Database::update_recurring_item(const RecurringItem& item) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute_bound(
            connection, record_sql::update<RecurringItem>(),
            [&](sqlite::Statement& statement) { return record_sql::bind_update(statement, item); });
    });
}

Result<void> Database::delete_recurring_item(const std::string& id) {
    // Nothing here reads how many rows went, so the caller isn't told when no item had this id.
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute(connection, "DELETE FROM recurring_items WHERE id=?1", id);
    });
}

Result<std::vector<RecurringItem>> Database::get_recurring_items(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    // Items created at the same time fall back to their id, which keeps the list's order the same
    // from one read to the next.
    return of_member<RecurringItem>(connection_, "created_at, id", member_id);
}

Result<void> Database::save_schedule_override(const ScheduleOverride& change) {
    return write([&](sqlite::Connection& connection) -> Result<void> {
        // A change that neither marks the item not applicable nor gives a date says nothing, so
        // its row is removed: `not_applicable` false with "" deletes, while `not_applicable` true
        // with "" is stored.
        if (!change.not_applicable && change.due_date.empty()) {
            return sqlite::execute(connection, "DELETE FROM schedule_overrides WHERE id=?1", change.id);
        }
        // The first save of an id inserts the row. A later one hits the conflict and takes just
        // these three columns from the refused insert (`excluded`), so the stored member and item
        // key stay as they were, whatever `change` holds.
        return sqlite::execute_bound(
            connection,
            record_sql::insert<ScheduleOverride>() +
                " ON CONFLICT(id) DO UPDATE SET not_applicable=excluded.not_applicable, "
                "due_date=excluded.due_date, updated_at=excluded.updated_at",
            [&](sqlite::Statement& statement) { return record_sql::bind_insert(statement, change); });
    });
}

Result<std::vector<ScheduleOverride>> Database::get_schedule_overrides(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    return of_member<ScheduleOverride>(connection_, "item_key", member_id);
}

}  // namespace kinfolio
