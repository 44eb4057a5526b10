// restore100k: restore_backup (replace) of 100,000 rows (10 members, each with
// 5,000 measurements and 5,000 records) into an empty database, the backup
// read, checked and written, against inserting the same rows raw: the store's
// prepared inserts, reused, in one transaction, foreign keys on as in the app.
// Each repetition starts from empty tables (emptied outside the timing).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "backup/document.h"
#include "bench_fixture.h"
#include "db/record_sql.h"
#include "db/sqlite_transaction.h"

namespace kinfolio::bench {
namespace {

constexpr int kMembers = 10;
constexpr int kRowsEach = 5'000;

// The backup of 100,000 rows as export_data writes it (a JSON string) and
// the rows it holds.
struct Backup {
    std::string exported;
    FamilyRows rows;
};

const Backup& backup() {
    static const Backup made = [] {
        BenchDatabase source({.members = kMembers, .vitals_each = kRowsEach, .records_each = kRowsEach});
        Backup backup;
        backup.exported = source.call("export_data", nlohmann::json::object());
        const std::string text = nlohmann::json::parse(backup.exported).get<std::string>();
        auto document = read_backup_document(text);
        if (!document) {
            std::abort();
        }
        backup.rows = std::move(document->rows);
        return backup;
    }();
    return made;
}

BenchDatabase& target() {
    static BenchDatabase database;
    return database;
}

void empty_tables(benchmark::State& state) {
    state.PauseTiming();
    // The raw connection keeps no search entries: they are emptied as the
    // tables are, so each restore starts from an empty index too.
    for (const char* sql :
         {"DELETE FROM vital_signs", "DELETE FROM medical_records", "DELETE FROM family_members",
          "DELETE FROM search_entries", "INSERT INTO search_text (search_text) VALUES ('delete-all')"}) {
        if (sqlite3_exec(target().raw(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(target().raw()));
        }
    }
    state.ResumeTiming();
}

// The command from its arguments, as the dispatcher hands them over, to the
// reply text. The request text's own parse (the bridge's, the same for every
// command) is measured apart: BM_Restore100kRequest.
void BM_Restore100k(benchmark::State& state) {
    const nlohmann::json args = {{"mode", "replace"},
                                 {"masterPassword", "benchmark password"},
                                 {"backup", nlohmann::json::parse(backup().exported)}};
    for (auto _ : state) {
        empty_tables(state);
        const auto reply = commands::dispatch(target().state(), "restore_backup", args);
        if (!reply || !reply->ok) {
            state.SkipWithError(reply ? reply->body.c_str() : "not taken");
            break;
        }
        benchmark::DoNotOptimize(reply->body.data());
    }
}
BENCHMARK(BM_Restore100k)->Unit(benchmark::kMillisecond);

// kinfolio-cmd's path: the request text in as it reads it (the line copied
// out of its read buffer into a string of its own, which it hands over: the
// 40 MiB backup a JSON string unescaped inside it), the reply text out.
void BM_Restore100kRequest(benchmark::State& state) {
    const std::string request =
        R"({"cmd": "restore_backup", "args": {"mode": "replace", "masterPassword": "benchmark password", "backup": )" +
        backup().exported + "}}";
    for (auto _ : state) {
        empty_tables(state);
        std::string line = request;
        const commands::Reply reply = commands::handle_request_taking_buffer(target().state(), line);
        if (!reply.ok) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
    }
}
BENCHMARK(BM_Restore100kRequest)->Unit(benchmark::kMillisecond);

// The window's path: the command queue hands the request's buffer over (its
// text is there before the command starts: copied outside the timing), and
// the backup is unescaped inside it.
void BM_Restore100kHandedOver(benchmark::State& state) {
    const std::string request =
        R"({"cmd": "restore_backup", "args": {"mode": "replace", "masterPassword": "benchmark password", "backup": )" +
        backup().exported + "}}";
    for (auto _ : state) {
        empty_tables(state);
        state.PauseTiming();
        std::string buffer = request;
        state.ResumeTiming();
        const commands::Reply reply = commands::handle_request_taking_buffer(target().state(), buffer);
        if (!reply.ok) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
    }
}
BENCHMARK(BM_Restore100kHandedOver)->Unit(benchmark::kMillisecond);

template <typename Record>
bool insert_all(sqlite::Connection& connection, const std::vector<Record>& rows) {
    auto insert = connection.prepare(record_sql::insert<Record>());
    if (!insert) {
        return false;
    }
    for (const Record& row : rows) {
        if (!record_sql::bind_insert(*insert, row) || insert->step() != sqlite::StepResult::Done) {
            return false;
        }
        insert->reset();
    }
    return true;
}

void BM_Restore100kRawInsert(benchmark::State& state) {
    const FamilyRows& rows = backup().rows;
    auto connection = sqlite::Connection::open(target().path(), SQLITE_OPEN_READWRITE);
    if (!connection || !connection->execute_batch("PRAGMA foreign_keys=ON")) {
        state.SkipWithError("cannot open the raw connection");
        return;
    }
    for (auto _ : state) {
        empty_tables(state);
        auto transaction = sqlite::Transaction::begin(*connection, sqlite::Transaction::Mode::Write);
        if (!transaction || !insert_all(*connection, rows.members) ||
            !insert_all(*connection, rows.vital_signs) || !insert_all(*connection, rows.medical_records) ||
            !transaction->commit()) {
            state.SkipWithError(connection->last_error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Restore100kRawInsert)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfolio::bench
