// The Database operations on the tests the family added to the lab catalogue.

#include <algorithm>

#include "db/database.h"
#include "db/record_sql.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// Takes no lock itself, so the caller must hold `mutex_`. Tests added at the same time are ordered
// by id.
Result<std::vector<AddedLabTest>> read_lab_tests(sqlite::Connection& connection) {
    return sqlite::list<AddedLabTest>(connection, record_sql::select<AddedLabTest>("ORDER BY created_at, id"),
                                      record_sql::read_row<AddedLabTest>);
}

// Renames every result naming `old_name` in every panel to `new_name`.
Result<void> rename_in_panels(sqlite::Connection& connection, const std::string& old_name,
                              const std::string& new_name, const std::string& stamp) {
    // Results are held inside their panel, so every panel is loaded and searched here. The list is
    // complete before the first update, so no query is being read while its table changes.
    KF_TRY_ASSIGN(
        std::vector<LabPanel> panels,
        sqlite::list<LabPanel>(connection, record_sql::select<LabPanel>(""), record_sql::read_row<LabPanel>));
    for (LabPanel& panel : panels) {
        bool renamed = false;
        for (LabResult& result : panel.results) {
            // The match is exact, and the loop goes on after a hit because one panel can name the
            // test more than once.
            if (result.test == old_name) {
                result.test = new_name;
                renamed = true;
            }
        }
        if (!renamed) {
            // Panels that don't name the test are not written and keep their `updated_at`.
            continue;
        }
        // Stamps are compared as text, and the later one wins: a panel saved after the rename's
        // stamp keeps its own time rather than moving back.
        panel.updated_at = std::max(panel.updated_at, stamp);
        KF_TRY(sqlite::execute_bound(
            connection, record_sql::update<LabPanel>(),
            [&](sqlite::Statement& statement) { return record_sql::bind_update(statement, panel); }));
    }
    return {};
}

}  // namespace

Result<std::vector<AddedLabTest>> Database::get_lab_tests() const {
    std::lock_guard lock(mutex_);
    return read_lab_tests(connection_);
}

Result<void> Database::add_lab_test(const AddedLabTest& test) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute_bound(
            connection, record_sql::insert<AddedLabTest>(),
            [&](sqlite::Statement& statement) { return record_sql::bind_insert(statement, test); });
    });
}

Result<bool> Database::update_lab_test(const AddedLabTest& test) {
    bool found = false;
    KF_TRY(write([&](sqlite::Connection& connection) {
        // The test and the panels naming it change in one transaction, so a failure part way can't
        // leave results under a name the catalogue no longer has.
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            // Read before the update, which would overwrite the old name the panels are searched
            // for.
            const auto stored =
                sqlite::first_row<AddedLabTest>(connection, record_sql::select<AddedLabTest>("WHERE id=?1"),
                                                record_sql::read_row<AddedLabTest>, test.id);
            if (!stored) {
                // An id that isn't stored is no error: the transaction ends with nothing written
                // and the caller gets false.
                return {};
            }
            found = true;
            KF_TRY(sqlite::execute_bound(
                connection, record_sql::update<AddedLabTest>(),
                [&](sqlite::Statement& statement) { return record_sql::bind_update(statement, test); }));
            if (stored->name != test.name) {
                KF_TRY(rename_in_panels(connection, stored->name, test.name, test.updated_at));
            }
            return {};
        });
    }));
    return found;
}

Result<bool> Database::delete_lab_test(const std::string& id) {
    bool found = false;
    KF_TRY(write([&](sqlite::Connection& connection) -> Result<void> {
        KF_TRY(sqlite::execute(connection, "DELETE FROM lab_tests WHERE id=?1", id));
        // changes() counts the rows of the latest statement, so it must be read before another one
        // runs. Panels are not touched, and their results go on naming the deleted test.
        found = connection.changes() > 0;
        return {};
    }));
    return found;
}

}  // namespace kinfolio
