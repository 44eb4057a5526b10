// insert: create_vital through the dispatcher (request text in, reply text
// out) against raw prepared inserts of the same row. Both commit every row
// on its own, as the app does.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench_fixture.h"
#include "db/record_sql.h"
#include "models/json_text.h"

namespace kinfolio::bench {
namespace {

VitalSign next_vital(long& next) {
    return bench_vital("d-" + std::to_string(next++), "member-0", "2024-05-01");
}

void BM_CreateVital(benchmark::State& state) {
    BenchDatabase database({.members = 1});
    long next = 0;
    for (auto _ : state) {
        const std::string request =
            R"({"cmd": "create_vital", "args": {"vital": )" + json_text::to_text(next_vital(next)) + "}}";
        const commands::Reply reply = commands::handle_request(database.state(), request);
        if (!reply.ok) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateVital)->Unit(benchmark::kMicrosecond);

// The same statement and binds as the store, prepared once and reused.
void BM_RawPreparedInsert(benchmark::State& state) {
    BenchDatabase database({.members = 1});
    auto connection = sqlite::Connection::open(database.path(), SQLITE_OPEN_READWRITE);
    if (!connection || !connection->execute_batch("PRAGMA foreign_keys=ON")) {
        state.SkipWithError("cannot open the raw connection");
        return;
    }
    auto insert = connection->prepare(record_sql::insert<VitalSign>());
    if (!insert) {
        state.SkipWithError(insert.error().c_str());
        return;
    }
    long next = 0;
    for (auto _ : state) {
        const VitalSign vital = next_vital(next);
        if (!record_sql::bind_insert(*insert, vital) || insert->step() != sqlite::StepResult::Done) {
            state.SkipWithError(connection->last_error().c_str());
            break;
        }
        insert->reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinfolio::bench
