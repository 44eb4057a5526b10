#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "commands/dispatcher.h"

struct sqlite3;

namespace kinfolio::bench {

// A database file in a fresh temporary directory, opened as the app opens it,
// with a master password set (so the state is unlocked).
class BenchDatabase {
public:
    BenchDatabase();
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    AppState& state() { return *state_; }
    const std::string& path() const { return path_; }

    // Calls a command through the dispatcher and returns the reply body
    // (the JSON text the bridge would send); aborts on failure.
    std::string call(const std::string& name, const nlohmann::json& args);

    // Adds `members` members with `vitals_each` vital signs and `records_each`
    // records each, in one transaction of a separate connection (fast setup).
    void populate(int members, int vitals_each, int records_each);

    // A second, plain SQLite connection to the same file for the raw baselines.
    sqlite3* raw() const { return raw_; }

private:
    std::string directory_;
    std::string path_;
    std::unique_ptr<AppState> state_;
    sqlite3* raw_ = nullptr;
};

// Steps every row of `sql` (with ?1 bound to `parameter` when not empty),
// reading every column by its storage class; returns a checksum so the work
// cannot be optimised away.
std::size_t step_all_rows(sqlite3* connection, const char* sql, const std::string& parameter);

}  // namespace kinfolio::bench
