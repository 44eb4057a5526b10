// export100k: export_data over 100,000 rows (10 members, each with 5,000
// measurements and 5,000 records), against stepping the same rows.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"
#include "db/record_queries.h"

namespace kinfolio::bench {
namespace {

// 10 members with 5,000 + 5,000 rows each give the 100,000 rows; the 10 member rows come on top.
constexpr int kMembers = 10;
constexpr int kRowsEach = 5'000;

BenchDatabase& export_database() {
    // Built on the first call and then shared. Both benchmarks call this before their timed loop,
    // so the set-up is not measured.
    static BenchDatabase database({.members = kMembers, .vitals_each = kRowsEach, .records_each = kRowsEach});
    return database;
}

void BM_Export100k(benchmark::State& state) {
    BenchDatabase& database = export_database();
    const std::string request = R"({"cmd": "export_data", "args": {}})";
    for (auto _ : state) {
        const commands::Reply reply = commands::handle_request(database.state(), request);
        benchmark::DoNotOptimize(reply.body.data());
    }
}
BENCHMARK(BM_Export100k)->Unit(benchmark::kMillisecond);

void BM_Export100kRawStep(benchmark::State& state) {
    BenchDatabase& database = export_database();
    for (auto _ : state) {
        // One pass runs 21 queries: the member list, then two for each of the 10 members. The ids
        // are rebuilt in the form bench_member gives them, and a mismatch would select no rows.
        std::size_t checksum = step_all_rows(database.raw(), record_queries::members(), "");
        for (int member = 0; member < kMembers; ++member) {
            const std::string id = "member-" + std::to_string(member);
            checksum += step_all_rows(database.raw(), record_queries::vitals_of_member(), id);
            checksum += step_all_rows(database.raw(), record_queries::records_of_member(), id);
        }
        benchmark::DoNotOptimize(checksum);
    }
}
BENCHMARK(BM_Export100kRawStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfolio::bench
