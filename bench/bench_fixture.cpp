#include "bench_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kinfolio::bench {
namespace {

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
    call("setup_master_password", {{"password", "benchmark password"}});
    if (sqlite3_open(path_.c_str(), &raw_) != SQLITE_OK) {
        die("cannot open the raw connection");
    }
    populate(population);
}

BenchDatabase::~BenchDatabase() {
    sqlite3_close(raw_);
    state_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string BenchDatabase::call(const std::string& name, const nlohmann::json& args) {
    auto reply = commands::dispatch(*state_, name, args);
    if (!reply || !reply->ok) {
        die(name + ": " + (reply ? reply->body : "not taken"));
    }
    return std::move(reply->body);
}

void BenchDatabase::populate(const Population& population) {
    const auto [members, vitals_each, records_each] = population;
    exec(raw_, "BEGIN");
    sqlite3_stmt* member = nullptr;
    sqlite3_stmt* vital = nullptr;
    sqlite3_stmt* record = nullptr;
    sqlite3_prepare_v2(raw_,
                       "INSERT INTO family_members (id, name, gender, birth_date, relationship, is_default, "
                       "created_at) VALUES (?1, ?2, 'female', '1980-04-01', 'self', ?3, ?4)",
                       -1, &member, nullptr);
    sqlite3_prepare_v2(raw_,
                       "INSERT INTO vital_signs (id, member_id, date, height, weight, systolic, diastolic, "
                       "heart_rate, blood_sugar, notes, created_at) VALUES (?1, ?2, ?3, 165.5, 58.25, 118, 76, "
                       "70, 5.4, '早餐后', '2024-01-01T08:00:00.000Z')",
                       -1, &vital, nullptr);
    sqlite3_prepare_v2(raw_,
                       "INSERT INTO medical_records (id, member_id, record_type, title, date, hospital, doctor, "
                       "content, attachments, created_at, updated_at) VALUES (?1, ?2, 'checkup', '年度体检', ?3, "
                       "'第一医院', '王医生', '血常规正常，建议复查。', '[]', '2024-01-01T08:00:00.000Z', "
                       "'2024-01-01T08:00:00.000Z')",
                       -1, &record, nullptr);
    char id[64];
    char date[16];
    for (int m = 0; m < members; ++m) {
        const std::string member_id = "member-" + std::to_string(m);
        sqlite3_bind_text(member, 1, member_id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(member, 2, ("成员" + std::to_string(m)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(member, 3, m == 0 ? 1 : 0);
        sqlite3_bind_text(member, 4, "2024-01-01T08:00:00.000Z", -1, SQLITE_STATIC);
        sqlite3_step(member);
        sqlite3_reset(member);
        for (int v = 0; v < vitals_each; ++v) {
            std::snprintf(id, sizeof id, "%08x-1111-4111-8111-%012d", m, v);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2000 + v / 336, 1 + (v / 28) % 12, 1 + v % 28);
            sqlite3_bind_text(vital, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(vital, 2, member_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(vital, 3, date, -1, SQLITE_TRANSIENT);
            sqlite3_step(vital);
            sqlite3_reset(vital);
        }
        for (int r = 0; r < records_each; ++r) {
            std::snprintf(id, sizeof id, "%08x-2222-4222-8222-%012d", m, r);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2000 + r / 336, 1 + (r / 28) % 12, 1 + r % 28);
            sqlite3_bind_text(record, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(record, 2, member_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(record, 3, date, -1, SQLITE_TRANSIENT);
            sqlite3_step(record);
            sqlite3_reset(record);
        }
    }
    sqlite3_finalize(member);
    sqlite3_finalize(vital);
    sqlite3_finalize(record);
    exec(raw_, "COMMIT");
}

std::size_t step_all_rows(sqlite3* connection, const char* sql, const std::string& parameter) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        die(std::string("prepare: ") + sql);
    }
    if (!parameter.empty()) {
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
