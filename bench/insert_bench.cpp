// insert: create_vital through the dispatcher (request text in, reply text
// out) against raw prepared inserts of the same row. Both commit every row
// on its own, as the app does.

#include <sqlite3.h>
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"

namespace kinfolio::bench {
namespace {

void BM_CreateVital(benchmark::State& state) {
    BenchDatabase database({.members = 1});
    long next = 0;
    for (auto _ : state) {
        const std::string request =
            R"({"cmd": "create_vital", "args": {"vital": {"id": "d-)" + std::to_string(next++) +
            R"(", "member_id": "member-0", "date": "2024-05-01", "height": 165.5, "weight": 58.25, )"
            R"("systolic": 118, "diastolic": 76, "heart_rate": 70, "blood_sugar": 5.4, "notes": "早餐后", )"
            R"("created_at": "2024-05-01T08:00:00.000Z"}}})";
        const commands::Reply reply = commands::handle_request(database.state(), request);
        if (!reply.ok) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateVital)->Unit(benchmark::kMicrosecond);

void BM_RawPreparedInsert(benchmark::State& state) {
    BenchDatabase database({.members = 1});
    sqlite3_stmt* insert = nullptr;
    sqlite3_exec(database.raw(), "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(database.raw(),
                       "INSERT INTO vital_signs (id, member_id, date, height, weight, systolic, diastolic, "
                       "heart_rate, blood_sugar, notes, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                       -1, &insert, nullptr);
    long next = 0;
    for (auto _ : state) {
        const std::string id = "r-" + std::to_string(next++);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "member-0", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "2024-05-01", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, 165.5);
        sqlite3_bind_double(insert, 5, 58.25);
        sqlite3_bind_int(insert, 6, 118);
        sqlite3_bind_int(insert, 7, 76);
        sqlite3_bind_int(insert, 8, 70);
        sqlite3_bind_double(insert, 9, 5.4);
        sqlite3_bind_text(insert, 10, "早餐后", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 11, "2024-05-01T08:00:00.000Z", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(database.raw()));
            break;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinfolio::bench
