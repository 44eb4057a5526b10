// The Database operations for the dashboard summary and the settings rows.

#include <string>

#include "db/database.h"
#include "db/minutes_text.h"
#include "db/record_rows.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

constexpr int64_t kDefaultAutoLockMinutes = 5;
constexpr const char* kAutoLockKey = "auto_lock_minutes";
constexpr const char* kDefaultMemberKey = "default_member_id";
constexpr const char* kSaveSetting = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";

}  // namespace

HealthSummary Database::get_summary(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    HealthSummary summary;
    summary.member_count = sqlite::count(connection_, "SELECT COUNT(*) FROM family_members").value_or(0);
    summary.total_records =
        sqlite::count(connection_, "SELECT COUNT(*) FROM medical_records WHERE member_id=?1", member_id)
            .value_or(0);
    summary.total_vitals =
        sqlite::count(connection_, "SELECT COUNT(*) FROM vital_signs WHERE member_id=?1", member_id).value_or(0);
    summary.allergies_count =
        sqlite::count(connection_,
                      "SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type='allergy'",
                      member_id)
            .value_or(0);
    summary.medications_count =
        sqlite::count(connection_,
                      "SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type='medication'",
                      member_id)
            .value_or(0);
    summary.latest_vitals = sqlite::first_row<VitalSign>(
        connection_,
        "SELECT id, member_id, date, height, weight, systolic, diastolic, heart_rate, blood_sugar, notes, "
        "created_at FROM vital_signs WHERE member_id=?1 ORDER BY date DESC LIMIT 1",
        rows::read_vital, member_id);
    return summary;
}

AppSettings Database::get_settings() const {
    std::lock_guard lock(mutex_);
    const auto read_value = [this](const char* key) {
        return sqlite::first_row<std::string>(
            connection_, "SELECT value FROM settings WHERE key=?1",
            [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); }, key);
    };
    AppSettings settings;
    // A missing, unreadable or malformed minutes value all fall back to the default.
    settings.auto_lock_minutes =
        read_value(kAutoLockKey).and_then(parse_minutes_text).value_or(kDefaultAutoLockMinutes);
    settings.default_member_id = read_value(kDefaultMemberKey).value_or("");
    return settings;
}

Result<void> Database::save_settings(const AppSettings& settings) {
    // Kept alive until the statement is finalized: texts are bound without copying.
    const std::string minutes = std::to_string(settings.auto_lock_minutes);
    std::lock_guard lock(mutex_);
    if (auto saved = sqlite::execute(connection_, kSaveSetting, kAutoLockKey, minutes); !saved) {
        return saved;
    }
    return sqlite::execute(connection_, kSaveSetting, kDefaultMemberKey, settings.default_member_id);
}

}  // namespace kinfolio
