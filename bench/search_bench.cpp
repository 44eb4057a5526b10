// search10k: the search command over 10,000 medical records of one family
// (four members), from the request text to the reply text the bridge sends,
// for queries typed as a family types them (one and two Chinese characters,
// longer runs, two terms, full-width letters), against stepping the same
// FTS5 matches (joined with their records, the latest 50) with the SQLite
// C API.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "text/search_terms.h"

namespace kinfolio::bench {
namespace {

// Together these make the 10,000 records; n below runs from 0 to 9,999 over both loops and picks
// each record's texts.
constexpr int kMembers = 4;
constexpr int kRecordsEach = 2'500;

// One iteration of either benchmark runs all seven. The fifth is in full-width letters while the
// stored finding spells LDL-C in half-width ones, so it can match that finding only if widths are
// folded on the way.
constexpr std::array<const char*, 7> kQueries = {"血",     "血脂",   "血脂偏高", "体检 复查",
                                                 "ＬＤＬ", "王医生", "甲状腺"};

// n cycles through the four lists by their lengths, 8, 4, 5 and 9. As 4 divides 8, a title always
// comes with the same hospital. Another length changes which records match, and so the work
// measured.
constexpr std::array<const char*, 8> kTitles = {"年度体检", "门诊复查", "血常规检查", "感冒就诊",
                                                "牙科检查", "眼科检查", "住院记录",   "疫苗接种"};
constexpr std::array<const char*, 4> kHospitals = {"市第一人民医院", "社区卫生服务中心", "儿童医院",
                                                   "中医院"};
constexpr std::array<const char*, 5> kDoctors = {"王医生", "李医生", "张医生", "赵医生", "陈医生"};
// A record takes two of these, at n % 9 and (n / 3) % 9. The pattern repeats every 27 records:
// 血脂偏高 is in six of them (n = 1, 3, 4, 5, 10, 19), and n = 0, 13 and 26 take one finding twice.
constexpr std::array<const char*, 9> kFindings = {"血压 128/82，心率 72。",
                                                  "血脂偏高，LDL-C 3.6 mmol/L。",
                                                  "空腹血糖 5.6 mmol/L。",
                                                  "咽痛三天，开布洛芬。",
                                                  "视力 5.0，眼压正常。",
                                                  "B超未见异常。",
                                                  "甲状腺结节，三个月后复查。",
                                                  "总胆固醇正常。",
                                                  "龋齿一颗，已补。"};

// Filled on the first call, before either timing loop, and shared, so both benchmarks search the
// same rows. The static is a pointer that is not deleted: BenchDatabase's destructor does not run
// at exit.
BenchDatabase& search_database() {
    static BenchDatabase* database = [] {
        auto* made = new BenchDatabase({.members = kMembers});
        std::vector<MedicalRecord> records;
        char id[64];
        for (int m = 0; m < kMembers; ++m) {
            for (int r = 0; r < kRecordsEach; ++r) {
                const int n = m * kRecordsEach + r;
                std::snprintf(id, sizeof id, "%08x-3333-4333-8333-%012d", m, r);
                char date[16];
                // Days stop at 28, so each date exists in its month: r = 2499 gives 2024-01-08.
                // Members share the dates of equal r, so the raw query's date order has ties.
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2000 + r / 100, 1 + (r / 8) % 12,
                              1 + r % 28);
                MedicalRecord record = bench_record(id, "member-" + std::to_string(m), date);
                record.title = kTitles[n % kTitles.size()];
                record.hospital = kHospitals[n % kHospitals.size()];
                record.doctor = kDoctors[n % kDoctors.size()];
                record.content = std::string(kFindings[n % kFindings.size()]) +
                                 kFindings[(n / 3) % kFindings.size()] +
                                 "医生建议：注意饮食，规律作息，适量运动，按时服药，如有不适及时就诊。";
                // Stored through the command, since the searches read the index as well as the
                // table; a failed call aborts. The keys are spelled out, so a renamed field must
                // change here too.
                made->call("create_record", {{"record",
                                              {{"id", record.id},
                                               {"member_id", record.member_id},
                                               {"record_type", record.record_type},
                                               {"title", record.title},
                                               {"date", record.date},
                                               {"hospital", record.hospital},
                                               {"doctor", record.doctor},
                                               {"content", record.content},
                                               {"attachments", record.attachments},
                                               {"created_at", record.created_at},
                                               {"updated_at", record.updated_at}}}});
            }
        }
        return made;
    }();
    return *database;
}

void BM_Search10k(benchmark::State& state) {
    BenchDatabase& database = search_database();
    std::vector<std::string> requests;
    for (const char* query : kQueries) {
        requests.push_back(
            nlohmann::json{{"cmd", "search"}, {"args", {{"text", query}, {"memberId", ""}}}}.dump());
    }
    for (auto _ : state) {
        for (const std::string& request : requests) {
            const commands::Reply reply = commands::handle_request(database.state(), request);
            benchmark::DoNotOptimize(reply.body.data());
        }
    }
    // One iteration is seven searches: its time is their sum, while the item rate counts single
    // searches.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kQueries.size()));
}
BENCHMARK(BM_Search10k)->Unit(benchmark::kMillisecond);

void BM_Search10kRawMatch(benchmark::State& state) {
    BenchDatabase& database = search_database();
    std::vector<std::string> expressions;
    for (const char* query : kQueries) {
        // Terms are split and made into FTS5 expressions outside the loop, so the baseline pays
        // for the query alone.
        expressions.push_back(search_terms::match_expression(search_terms::query_terms(query)));
    }
    // The matched rowid leads to the search entry, and its item_id to the record; an entry for
    // anything but a medical record drops out of the inner join. The limit applies after the date
    // order, so each query yields at most 50 rows.
    const std::string sql =
        "SELECT r.id, r.member_id, r.title, r.date, r.title, r.hospital, r.doctor, r.content "
        "FROM search_text JOIN search_entries e ON e.id = search_text.rowid "
        "JOIN medical_records r ON r.id = e.item_id WHERE search_text MATCH ?1 "
        "ORDER BY r.date DESC LIMIT 50";
    for (auto _ : state) {
        for (const std::string& expression : expressions) {
            benchmark::DoNotOptimize(step_all_rows(database.raw(), sql, expression));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kQueries.size()));
}
BENCHMARK(BM_Search10kRawMatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinfolio::bench
