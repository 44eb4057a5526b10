// export100k: export_data over 100,000 rows (10 members, each with 5,000
// measurements and 5,000 records), against stepping the same rows.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.h"

namespace kinfolio::bench {
namespace {

constexpr int kMembers = 10;
constexpr int kRowsEach = 5'000;

BenchDatabase& export_database() {
    static BenchDatabase database;
    static const bool populated = (database.populate(kMembers, kRowsEach, kRowsEach), true);
    (void)populated;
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
        std::size_t checksum = step_all_rows(
            database.raw(),
            "SELECT id, name, gender, birth_date, relationship, is_default, created_at FROM family_members "
            "ORDER BY is_default DESC, created_at",
            "");
        for (int member = 0; member < kMembers; ++member) {
            const std::string id = "member-" + std::to_string(member);
            checksum += step_all_rows(database.raw(),
                                      "SELECT id, member_id, date, height, weight, systolic, diastolic, "
                                      "heart_rate, blood_sugar, notes, created_at FROM vital_signs WHERE "
                                      "member_id=?1 ORDER BY date DESC",
                                      id);
            checksum += step_all_rows(database.raw(),
                                      "SELECT id, member_id, record_type, title, date, hospital, doctor, content, "
                                      "attachments, created_at, updated_at FROM medical_records WHERE "
                                      "member_id=?1 ORDER BY date DESC",
                                      id);
        }
        benchmark::DoNotOptimize(checksum);
    }
}
BENCHMARK(BM_Export100kRawStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfolio::bench
