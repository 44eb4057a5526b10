// The Database operations for the dashboard summary and the settings rows.

#include <string>

#include "db/database.h"
#include "db/minutes_text.h"
#include "db/record_queries.h"
#include "db/record_sql.h"
#include "db/statement_runner.h"

namespace kinfolio {

namespace {

constexpr const char* kSaveSetting = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";

// Settings are stored one row per field of AppSettings, keyed by the field's
// name, the value as text: integers in decimal, flags as "true"/"false".
std::string setting_text(int64_t value) {
    return std::to_string(value);
}
std::string setting_text(bool value) {
    return value ? "true" : "false";
}
std::string setting_text(const std::string& value) {
    return value;
}

// Reads a stored text into `out`; a malformed text leaves `out` (the default) as it is.
void read_setting(const std::string& text, int64_t& out) {
    out = parse_minutes_text(text).value_or(out);
}
void read_setting(const std::string& text, bool& out) {
    if (text == "true" || text == "false") {
        out = text == "true";
    }
}
void read_setting(const std::string& text, std::string& out) {
    out = text;
}

}  // namespace

HealthSummary Database::get_summary(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    const auto count = [this](const char* sql, const auto&... values) {
        return sqlite::count(connection_, sql, values...).value_or(0);
    };
    HealthSummary summary;
    summary.member_count = count("SELECT COUNT(*) FROM family_members");
    summary.total_records = count("SELECT COUNT(*) FROM medical_records WHERE member_id=?1", member_id);
    summary.total_vitals = count("SELECT COUNT(*) FROM vital_signs WHERE member_id=?1", member_id);
    summary.allergies_count =
        count("SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type='allergy'", member_id);
    summary.medications_count = count(
        "SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type='medication'", member_id);
    summary.latest_vitals = sqlite::first_row<VitalSign>(
        connection_, record_queries::latest_vital_of_member(), record_sql::read_row<VitalSign>, member_id);
    return summary;
}

AppSettings Database::get_settings() const {
    std::lock_guard lock(mutex_);
    // A missing, unreadable or malformed value falls back to the field's default.
    AppSettings settings;
    for_each_field<AppSettings>([&](const auto& field) {
        const auto stored = sqlite::first_row<std::string>(
            connection_, "SELECT value FROM settings WHERE key=?1",
            [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); }, field.name);
        if (stored) {
            read_setting(*stored, settings.*field.member);
        }
    });
    return settings;
}

Result<void> Database::save_settings(const AppSettings& settings) {
    return write([&](sqlite::Connection& connection) {
        return sqlite::in_write_transaction(connection, [&] {
            Result<void> saved;
            all_fields<AppSettings>([&](const auto& field, std::size_t) {
                // Kept alive until the statement is finalized: texts are bound without copying.
                const std::string value = setting_text(settings.*field.member);
                saved = sqlite::execute(connection, kSaveSetting, field.name, value);
                return saved.has_value();
            });
            return saved;
        });
    });
}

}  // namespace kinfolio
