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
    // A link to a deleted record reads as "" (record_queries.h): saving the
    // panel with "" keeps that link, so it reads again once the record is
    // put back.
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            LabPanel written = panel;
            if (written.record_id.empty()) {
                if (auto hidden = sqlite::first_row<std::string>(
                        connection,
                        "SELECT record_id FROM lab_panels WHERE id=?1 AND record_id<>'' AND NOT EXISTS "
                        "(SELECT 1 FROM medical_records WHERE medical_records.id=lab_panels.record_id)",
                        [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); },
                        panel.id)) {
                    written.record_id = std::move(*hidden);
                }
            }
            return sqlite::execute_bound(
                connection, record_sql::update<LabPanel>(),
                [&](sqlite::Statement& statement) { return record_sql::bind_update(statement, written); });
        });
    });
}

}  // namespace kinfolio
