#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "temp_dir.h"

namespace kinfolio::testing {

// A second, plain connection to a database file, for planting rows the
// stores would never write and for looking at the file behind their back.
// Foreign keys are off on it (SQLite's default).
class RawConnection {
public:
    explicit RawConnection(const std::string& path) {
        if (sqlite3_open(path.c_str(), &handle_) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
        }
    }
    ~RawConnection() { sqlite3_close(handle_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Runs `sql`; a failure fails the current test.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
        }
        sqlite3_free(error);
    }

    // The error message of `sql`, or "" when it succeeds.
    std::string exec_error(const std::string& sql) {
        if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            return "";
        }
        return sqlite3_errmsg(handle_);
    }

    // The first column of every row of `sql`, as text.
    std::vector<std::string> texts(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::vector<std::string> out;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle_);
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            out.emplace_back(text == nullptr ? "" : text);
        }
        sqlite3_finalize(statement);
        return out;
    }

    // The integer in the first column of the first row of `sql` (-1 when there is none).
    int64_t integer(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        } else {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle_);
        }
        sqlite3_finalize(statement);
        return value;
    }

    // The text in the first column of the first row of `sql` ("" when there is none).
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle_);
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* handle_ = nullptr;
};

// Records with the fields a test cares about; the rest plausible.
inline FamilyMember make_member(std::string id, std::string created_at, bool is_default = false) {
    return FamilyMember{id, "成员 " + id, "female", "1990-04-01", "self", is_default, std::move(created_at)};
}

inline VitalSign make_vital(std::string id, std::string member_id, std::string date) {
    VitalSign vital;
    vital.id = std::move(id);
    vital.member_id = std::move(member_id);
    vital.date = std::move(date);
    vital.height = 172.5;
    vital.weight = 64;
    vital.systolic = 118;
    vital.diastolic = 76;
    vital.heart_rate = 70;
    vital.blood_sugar = 5.2;
    vital.notes = "早餐前";
    vital.created_at = "2024-01-01T08:00:00.000Z";
    return vital;
}

inline MedicalRecord make_record(std::string id, std::string member_id, std::string type, std::string date) {
    return MedicalRecord{std::move(id),
                         std::move(member_id),
                         std::move(type),
                         "记录",
                         std::move(date),
                         "市第一医院",
                         "王医生",
                         "内容",
                         "[]",
                         "2024-01-01T08:00:00.000Z",
                         "2024-01-01T08:00:00.000Z"};
}

// A fresh database file in its own temporary directory.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Database::open(path_);
        ASSERT_TRUE(opened.has_value()) << opened.error().describe();
        database_ = std::move(*opened);
    }

    // Closes the database and opens the same file again.
    void reopen() {
        database_.reset();
        auto opened = Database::open(path_);
        ASSERT_TRUE(opened.has_value()) << opened.error().describe();
        database_ = std::move(*opened);
    }

    Database& db() { return *database_; }

    TempDir dir_;
    std::string path_ = dir_.file("kinfolio.db");
    std::unique_ptr<Database> database_;
};

}  // namespace kinfolio::testing
