// list10k: get_vitals for one member with 10,000 measurements, from the
// request text to the reply text the bridge sends, against stepping the same
// rows with the SQLite C API and reading every column.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"
#include "db/record_queries.h"

namespace kinfolio::bench {
namespace {

constexpr int kVitals = 10'000;

// Built on first use and shared by both sides of the ratio.
BenchDatabase& list_database() {
    static BenchDatabase database({.members = 1, .vitals_each = kVitals});
    return database;
}

void BM_GetVitals10k(benchmark::State& state) {
    BenchDatabase& database = list_database();
    const std::string request = R"({"cmd": "get_vitals", "args": {"memberId": "member-0"}})";
    for (auto _ : state) {
        const commands::Reply reply = commands::handle_request(database.state(), request);
        benchmark::DoNotOptimize(reply.body.data());
    }
}
BENCHMARK(BM_GetVitals10k)->Unit(benchmark::kMillisecond);

void BM_GetVitals10kRawStep(benchmark::State& state) {
    BenchDatabase& database = list_database();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            step_all_rows(database.raw(), record_queries::vitals_of_member(), "member-0"));
    }
}
BENCHMARK(BM_GetVitals10kRawStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfolio::bench
