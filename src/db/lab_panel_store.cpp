// The Database operations on lab panels.

#include "db/database.h"
#include "db/record_queries.h"
#include "db/record_sql.h"
#include "db/statement_runner.h"

namespace kinfolio {

Result<void> Database::create_lab_panel(const LabPanel& panel) {
    // A new panel has no files yet, whatever list it was given.
    LabPanel stored = panel;
    stored.attachments = "[]";
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute_bound(
            connection, record_sql::insert<LabPanel>(),
            [&](sqlite::Statement& statement) { return record_sql::bind_insert(statement, stored); });
    });
}

Result<std::vector<LabPanel>> Database::get_lab_panels_by_member(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    return sqlite::list<LabPanel>(connection_, record_queries::lab_panels_of_member(),
                                  record_sql::read_row<LabPanel>, member_id);
}

Result<void> Database::update_lab_panel(const LabPanel& panel) {
    // member_id and created_at never change; updated_at comes from the caller.
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute_bound(
            connection, record_sql::update<LabPanel>(),
            [&](sqlite::Statement& statement) { return record_sql::bind_update(statement, panel); });
    });
}

}  // namespace kinfolio
