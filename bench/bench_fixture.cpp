/*
 * Builds the throwaway database the benchmarks run on, plus the rows that fill it and a raw reader
 * to compare against. The constructor opens the file through the app's Database, sets a master
 * password through the dispatcher, opens a plain SQLite handle and lastly has populate insert the
 * rows over a connection of its own. Set-up steps that fail end in die, so no benchmark runs on a
 * half-built database.
 */
#include "bench_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "db/record_sql.h"
#include "db/sqlite_transaction.h"

namespace kinfolio::bench {
namespace {

// abort runs no destructors, so the temporary directory stays on disk after a failure.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "bench: %s\n", message.c_str());
    std::abort();
}

void exec(sqlite3* connection, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(connection, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        die(std::string(sql) + ": " + (error ? error : "?"));
    }
}

}  // namespace

BenchDatabase::BenchDatabase(Population population) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // directory_ can only be taken from the pattern after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "kinfolio-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        die("mkdtemp failed");
    }
    directory_ = pattern;
    path_ = directory_ + "/kinfolio.db";
    auto database = Database::open(path_);
    if (!database) {
        die(database.error().describe());
    }
    state_ = std::make_unique<AppState>();
    state_->database = std::move(*database);
    state_->safety_copies = SafetyCopies::beside(path_);
    // The command runs on *state_, so the database must already be in place. The restore and
    // unlock benchmarks send this same password and have to change with it.
    call("setup_master_password", {{"password", "benchmark password"}});
    if (sqlite3_open(path_.c_str(), &raw_) != SQLITE_OK) {
        die("cannot open the raw connection");
    }
    populate(population);
}

BenchDatabase::~BenchDatabase() {
    // Both connections are closed before their directory is removed. sqlite3_close refuses while a
    // statement is still open, so step_all_rows must finalize its own.
    sqlite3_close(raw_);
    state_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string BenchDatabase::call(const std::string& name, const nlohmann::json& args) {
    auto reply = commands::dispatch(*state_, name, args);
    // An empty reply means that no command took the name; a reply that is not ok carries its
    // reason in the body. Both abort, so callers get only successful bodies.
    if (!reply || !reply->ok) {
        die(name + ": " + (reply ? reply->body : "not taken"));
    }
    return std::move(reply->body);
}

// Benchmarks address members by this id form, for example "member-0", and only index 0 gets the
// true flag.
FamilyMember bench_member(int index) {
    return {"member-" + std::to_string(index),
            "成员" + std::to_string(index),
            "female",
            "1980-04-01",
            "self",
            index == 0,
            "2024-01-01T08:00:00.000Z"};
}

VitalSign bench_vital(const std::string& id, const std::string& member_id, const std::string& date) {
    VitalSign vital{
        id, member_id, date, 165.5, 58.25, 118, 76, 70, 5.4, "早餐后", "2024-01-01T08:00:00.000Z"};
    return vital;
}

MedicalRecord bench_record(const std::string& id, const std::string& member_id, const std::string& date) {
    return {id,
            member_id,
            "checkup",
            "年度体检",
            date,
            "第一医院",
            "王医生",
            "血常规正常，建议复查。",
            "[]",
            "2024-01-01T08:00:00.000Z",
            "2024-01-01T08:00:00.000Z"};
}

namespace {

// Inserts `record` with the store's own statement and binds.
template <typename Record>
void insert(sqlite::Statement& statement, const Record& record) {
    // An INSERT yields no rows, so a successful step reports Done at once.
    if (!record_sql::bind_insert(statement, record) || statement.step() != sqlite::StepResult::Done) {
        die("populating the benchmark database failed");
    }
    // The statement must be reset before it can take the next row's values.
    statement.reset();
}

// Counts in months of 28 days and years of 336, so every date exists even in February and no two
// days share one. Day 4999 gives year 2000 + 14, month 1 + 10 and day 1 + 15: 2014-11-16.
std::string date_of(int day) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2000 + day / 336, 1 + (day / 28) % 12, 1 + day % 28);
    return date;
}

}  // namespace

void BenchDatabase::populate(const Population& population) {
    const auto [members, vitals_each, records_each] = population;
    auto connection = sqlite::Connection::open(path_, SQLITE_OPEN_READWRITE);
    if (!connection) {
        die(connection.error());
    }
    auto transaction = sqlite::Transaction::begin(*connection, sqlite::Transaction::Mode::Write);
    auto member = connection->prepare(record_sql::insert<FamilyMember>());
    auto vital = connection->prepare(record_sql::insert<VitalSign>());
    auto record = connection->prepare(record_sql::insert<MedicalRecord>());
    if (!transaction || !member || !vital || !record) {
        die("cannot prepare the benchmark inserts");
    }
    char id[64];
    for (int m = 0; m < members; ++m) {
        const FamilyMember row = bench_member(m);
        // The member goes in first because the rows below refer to its id.
        insert(*member, row);
        for (int v = 0; v < vitals_each; ++v) {
            // Member 9, row 4999 becomes 00000009-1111-4111-8111-000000004999. The 2222 group in
            // record ids keeps the two kinds apart.
            std::snprintf(id, sizeof id, "%08x-1111-4111-8111-%012d", m, v);
            insert(*vital, bench_vital(id, row.id, date_of(v)));
        }
        for (int r = 0; r < records_each; ++r) {
            std::snprintf(id, sizeof id, "%08x-2222-4222-8222-%012d", m, r);
            insert(*record, bench_record(id, row.id, date_of(r)));
        }
    }
    // Other connections to the file see none of these rows until the commit.
    if (!transaction->commit()) {
        die("cannot commit the benchmark rows");
    }
}

std::size_t step_all_rows(sqlite3* connection, const std::string& sql, const std::string& parameter) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        die("prepare: " + sql);
    }
    if (!parameter.empty()) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying; parameter outlives the
        // statement, which is finalized before the return.
        sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_STATIC);
    }
    std::size_t checksum = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
                case SQLITE_INTEGER:
                    checksum += static_cast<std::size_t>(sqlite3_column_int64(statement, column));
                    break;
                case SQLITE_FLOAT:
                    checksum += static_cast<std::size_t>(sqlite3_column_double(statement, column));
                    break;
                case SQLITE_TEXT:
                    // The text is fetched before its length, so the byte count is that of the
                    // UTF-8 form. "2024-01-01" adds 50 for its first character and 10 for its
                    // length.
                    checksum += sqlite3_column_text(statement, column)[0];
                    checksum += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
                    break;
                default:
                    break;
            }
        }
    }
    sqlite3_finalize(statement);
    return checksum;
}

}  // namespace kinfolio::bench
