// The Database operations of a restore: which of a backup's ids are stored,
// and writing a backup's rows.

#include <string>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "db/record_sql.h"
#include "db/sqlite_transaction.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

// The time a row was last written, as far as its type records it: medical
// records carry `updated_at`; members and vital signs only `created_at`.
template <typename Record>
constexpr std::string_view kStampColumn = [] {
    // Chosen at compile time from the record type itself, so a type that gains an updated_at field
    // switches column here and field in stamp_of together.
    if constexpr (requires(Record record) { record.updated_at; }) {
        return std::string_view("updated_at");
    } else {
        return std::string_view("created_at");
    }
}();

template <typename Record>
const std::string& stamp_of(const Record& record) {
    // Must test for the same field as kStampColumn: merge_table compares this value with the
    // column stored_stamps read, and different choices would compare unrelated times.
    if constexpr (requires { record.updated_at; }) {
        return record.updated_at;
    } else {
        return record.created_at;
    }
}

// Every stored id of `Record`'s table with its row's time (kStampColumn).
template <typename Record>
Result<std::unordered_map<std::string, std::string>> stored_stamps(sqlite::Connection& connection) {
    const std::string sql = "SELECT id, " + std::string(kStampColumn<Record>) + " FROM " +
                            std::string(Description<Record>::table);
    // The extra parentheses keep the comma between the pair's template arguments from splitting
    // the macro's argument list.
    KF_TRY_ASSIGN(auto pairs, (sqlite::list<std::pair<std::string, std::string>>(
                                  connection, sql,
                                  [](const sqlite::Statement& row, std::pair<std::string, std::string>& out) {
                                      return row.read_text(0, out.first) && row.read_text(1, out.second);
                                  })));
    std::unordered_map<std::string, std::string> stamps;
    stamps.reserve(pairs.size());
    // Bound by non-const reference so that both strings can be moved into the map; pairs is not
    // used afterwards.
    for (auto& [id, stamp] : pairs) {
        stamps.emplace(std::move(id), std::move(stamp));
    }
    return stamps;
}

// One prepared statement run once per record with the record's fields bound
// to ?1, ?2, ... in field order (record_sql::bind_insert).
class RowWriter {
public:
    static Result<RowWriter> prepare(sqlite::Connection& connection, const std::string& sql) {
        auto statement = connection.prepare(sql);
        if (!statement) {
            return fail(AppError::storage(std::move(statement.error())));
        }
        // The constructor is private, so a writer can only be obtained with a statement that
        // prepared successfully.
        return RowWriter(connection, std::move(*statement));
    }

    template <typename Record>
    Result<void> write(const Record& record) {
        // A record that fails to bind is not stepped. Inserts and updates return no rows, so Done
        // is the only successful result; an update that matches no row also ends in Done.
        const bool done =
            record_sql::bind_insert(statement_, record) && statement_.step() == sqlite::StepResult::Done;
        // Runs on failure too: SQLite refuses new bindings on a stepped statement until it is
        // reset, and the next record reuses this one.
        statement_.reset();
        if (!done) {
            return fail(AppError::storage(connection_->last_error()));
        }
        return {};
    }

private:
    RowWriter(sqlite::Connection& connection, sqlite::Statement statement)
        : connection_(&connection), statement_(std::move(statement)) {}

    // Not owned: the connection must outlive the writer, which asks it for the error text when a
    // write fails.
    sqlite::Connection* connection_;
    sqlite::Statement statement_;
};

// "UPDATE <table> SET <every column but id>=?n WHERE id=?1": a stored row
// overwritten with another row of the same id (bound like an insert).
template <typename Record>
const std::string& overwrite_sql() {
    // Built once for each record type, on first use, and shared by later calls.
    static const std::string text = [] {
        std::string assignments;
        for_each_field<Record>([&, parameter = 0](const auto& field) mutable {
            // Counts every field, id included, so that the numbers match the positions bind_insert
            // uses. This needs id to be the first field: with fields id, name, created_at the text
            // becomes SET name=?2, created_at=?3 WHERE id=?1.
            ++parameter;
            if (parameter > 1) {
                assignments += assignments.empty() ? "" : ", ";
                assignments += std::string(field.name) + "=?" + std::to_string(parameter);
            }
        });
        return "UPDATE " + std::string(Description<Record>::table) + " SET " + assignments + " WHERE id=?1";
    }();
    return text;
}

template <typename Record>
Result<void> insert_all(sqlite::Connection& connection, const std::vector<Record>& rows) {
    // Prepared even when rows is empty, so a bad statement fails here regardless of the data. A
    // failing row ends the loop with earlier rows already written; undoing them is left to the
    // caller's transaction.
    KF_TRY_ASSIGN(auto writer, RowWriter::prepare(connection, record_sql::insert<Record>()));
    for (const Record& row : rows) {
        KF_TRY(writer.write(row));
    }
    return {};
}

// Replace, before the tables are emptied: how many of `rows` are stored.
template <typename Record>
Result<RestoreCounts> count_replaced(sqlite::Connection& connection, const std::vector<Record>& rows) {
    KF_TRY_ASSIGN(const auto stored, stored_stamps<Record>(connection));
    RestoreCounts counts;
    for (const Record& row : rows) {
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // chosen field.
        ++(stored.contains(row.id) ? counts.updated : counts.added);
    }
    // Stored rows the backup lacks. With a, b, c stored and b, d in the backup, updated is 1,
    // added is 1 and removed is 3 - 1 = 2. This counts on an id occurring once in rows.
    counts.removed = static_cast<int64_t>(stored.size()) - counts.updated;
    return counts;
}

template <typename Record>
Result<RestoreCounts> merge_table(sqlite::Connection& connection, const std::vector<Record>& rows) {
    // A snapshot from before the first write: rows added in the loop below do not appear in it.
    KF_TRY_ASSIGN(const auto stored, stored_stamps<Record>(connection));
    KF_TRY_ASSIGN(auto inserter, RowWriter::prepare(connection, record_sql::insert<Record>()));
    KF_TRY_ASSIGN(auto overwriter, RowWriter::prepare(connection, overwrite_sql<Record>()));
    RestoreCounts counts;
    for (const Record& row : rows) {
        const auto found = stored.find(row.id);
        if (found == stored.end()) {
            KF_TRY(inserter.write(row));
            ++counts.added;
        } else if (stamp_of(row) > found->second) {
            // Stamps are compared as text, which follows time only while both sides use the same
            // year-first, zero-padded form: "2024-03-02" is above "2024-02-28". An equal stamp
            // falls through to kept, so merging the same backup twice changes nothing the second
            // time.
            KF_TRY(overwriter.write(row));
            ++counts.updated;
        } else {
            ++counts.kept;
        }
    }
    return counts;
}

Result<RestoreOutcome> replace_rows(sqlite::Connection& connection, const BackupRows& rows) {
    RestoreOutcome outcome;
    // All three counts come before the deletes, since they read the ids still in the tables.
    KF_TRY_ASSIGN(outcome.members, count_replaced(connection, rows.members));
    KF_TRY_ASSIGN(outcome.vital_signs, count_replaced(connection, rows.vital_signs));
    KF_TRY_ASSIGN(outcome.medical_records, count_replaced(connection, rows.medical_records));
    // Children before their members: the foreign keys do not cascade.
    static constexpr std::array<const char*, 3> kDeletes = {
        "DELETE FROM vital_signs",
        "DELETE FROM medical_records",
        "DELETE FROM family_members",
    };
    KF_TRY(sqlite::execute_each(connection, kDeletes));
    // Members go in first because the other two tables refer to them, the reverse of the delete
    // order.
    KF_TRY(insert_all(connection, rows.members));
    KF_TRY(insert_all(connection, rows.vital_signs));
    KF_TRY(insert_all(connection, rows.medical_records));
    return outcome;
}

Result<RestoreOutcome> merge_rows(sqlite::Connection& connection, const BackupRows& rows) {
    // The default member here, if any (the first in list order).
    const auto default_here = sqlite::first_row<std::string>(
        connection, "SELECT id FROM family_members WHERE is_default<>0 ORDER BY created_at LIMIT 1",
        [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); });
    RestoreOutcome outcome;
    // Members first: the rows added after them may belong to new members.
    KF_TRY_ASSIGN(outcome.members, merge_table(connection, rows.members));
    KF_TRY_ASSIGN(outcome.vital_signs, merge_table(connection, rows.vital_signs));
    KF_TRY_ASSIGN(outcome.medical_records, merge_table(connection, rows.medical_records));
    // Without a default beforehand, the flags the backup brings are left as merged.
    if (default_here) {
        // The backup may bring a second default. If A was the default here and B arrives flagged,
        // B is cleared. The EXISTS test covers a newer A from the backup with its flag off: B then
        // keeps its flag, instead of no member having one.
        KF_TRY(sqlite::execute(connection,
                               "UPDATE family_members SET is_default=0 WHERE is_default<>0 AND id<>?1 "
                               "AND EXISTS (SELECT 1 FROM family_members WHERE id=?1 AND is_default<>0)",
                               *default_here));
    }
    return outcome;
}

}  // namespace

Result<Database::StoredIds> Database::find_stored_ids(const BackupRows& rows) const {
    std::lock_guard lock(mutex_);
    // One read transaction over the three queries, so the answers describe a single state of the
    // database even if another connection writes meanwhile.
    auto transaction = sqlite::Transaction::begin(connection_, sqlite::Transaction::Mode::Read);
    if (!transaction) {
        return fail(AppError::storage(std::move(transaction.error())));
    }
    // The record type is deduced from the vector passed in. The flags follow the backup's order:
    // found[i] tells whether backup[i] is stored.
    const auto flags = [&]<typename Record>(const std::vector<Record>& backup) -> Result<std::vector<bool>> {
        KF_TRY_ASSIGN(const auto stored, stored_stamps<Record>(connection_));
        std::vector<bool> found(backup.size());
        for (std::size_t index = 0; index < backup.size(); ++index) {
            found[index] = stored.contains(backup[index].id);
        }
        return found;
    };
    StoredIds ids;
    KF_TRY_ASSIGN(ids.members, flags(rows.members));
    KF_TRY_ASSIGN(ids.vital_signs, flags(rows.vital_signs));
    KF_TRY_ASSIGN(ids.medical_records, flags(rows.medical_records));
    return ids;
}

Result<RestoreOutcome> Database::restore(const BackupRows& rows, RestoreMode mode) {
    RestoreOutcome outcome;
    KF_TRY(write([&](sqlite::Connection& connection) {
        // The row changes and the settings update share one transaction, so the default member
        // setting cannot be committed out of step with the members.
        return sqlite::in_write_transaction(connection, [&]() -> Result<void> {
            KF_TRY_ASSIGN(outcome, mode == RestoreMode::Replace ? replace_rows(connection, rows)
                                                                : merge_rows(connection, rows));
            // A default member the setting names may be gone (replace).
            return sqlite::execute(connection,
                                   "UPDATE settings SET value='' WHERE key='default_member_id' AND value<>'' "
                                   "AND value NOT IN (SELECT id FROM family_members)");
        });
    }));
    // Reached only when the write succeeded, so counts from a failed restore are not returned.
    return outcome;
}

}  // namespace kinfolio
