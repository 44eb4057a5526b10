#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/dispatcher.h"
#include "models/records.h"

struct sqlite3;

namespace kinfolio::bench {

// How many rows a benchmark database starts with.
struct Population {
    int members = 0;
    int vitals_each = 0;
    int records_each = 0;
};

// A database file in a fresh temporary directory, opened as the app opens it,
// with a master password set (so the state is unlocked), filled with
// `population` in one transaction of a separate connection (fast setup).
class BenchDatabase {
public:
    explicit BenchDatabase(Population population = {});
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    AppState& state() { return *state_; }
    const std::string& path() const { return path_; }

    // Calls a command through the dispatcher and returns the reply body
    // (the JSON text the bridge would send); aborts on failure.
    std::string call(const std::string& name, const nlohmann::json& args);

    // A second, plain SQLite connection to the same file for the raw baselines.
    sqlite3* raw() const { return raw_; }

private:
    void populate(const Population& population);

    std::string directory_;
    std::string path_;
    std::unique_ptr<AppState> state_;
    sqlite3* raw_ = nullptr;
};

// Rows as the benchmarks store them: fixed values, the given ids and date.
FamilyMember bench_member(int index);
VitalSign bench_vital(const std::string& id, const std::string& member_id, const std::string& date);
MedicalRecord bench_record(const std::string& id, const std::string& member_id, const std::string& date);

// Steps every row of `sql` (with ?1 bound to `parameter` when not empty),
// reading every column by its storage class; returns a checksum so the work
// cannot be optimised away.
std::size_t step_all_rows(sqlite3* connection, const std::string& sql, const std::string& parameter);

}  // namespace kinfolio::bench
