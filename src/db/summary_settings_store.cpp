// The Database operations for the dashboard summary and the settings rows.

#include <string>

#include "db/database.h"
#include "db/minutes_text.h"
#include "db/record_queries.h"
#include "db/record_sql.h"
#include "db/statement_runner.h"
#include "models/dose_schedule.h"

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

Result<HealthSummary> Database::get_summary(const std::string& member_id) const {
    std::lock_guard lock(mutex_);
    // A count that cannot be read fails the summary: it must never pass for 0.
    const auto count = [this](const char* sql, const auto&... values) -> Result<int64_t> {
        KF_TRY_ASSIGN(const std::vector<int64_t> counts,
                      sqlite::list<int64_t>(
                          connection_, sql,
                          [](const sqlite::Statement& row, int64_t& out) { return row.read_int64(0, out); },
                          values...));
        if (counts.size() != 1) {
            return fail(AppError::storage(std::string("无法读取统计: ") + sql));
        }
        return counts.front();
    };
    HealthSummary summary;
    KF_TRY_ASSIGN(summary.member_count, count("SELECT COUNT(*) FROM family_members"));
    KF_TRY_ASSIGN(summary.total_records,
                  count("SELECT COUNT(*) FROM medical_records WHERE member_id=?1", member_id));
    KF_TRY_ASSIGN(summary.total_vitals,
                  count("SELECT COUNT(*) FROM vital_signs WHERE member_id=?1", member_id));
    KF_TRY_ASSIGN(summary.allergies_count,
                  count("SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type='allergy'",
                        member_id));
    KF_TRY_ASSIGN(
        summary.medications_count,
        count("SELECT COUNT(*) FROM medical_records WHERE member_id=?1 AND record_type='medication'",
              member_id));
    KF_TRY_ASSIGN(summary.plans_count,
                  count("SELECT COUNT(*) FROM medications WHERE member_id=?1", member_id));
    const std::string today = doses::local_date(clock_());
    KF_TRY_ASSIGN(summary.current_plans_count,
                  count("SELECT COUNT(*) FROM medications WHERE member_id=?1 AND start_date<=?2 "
                        "AND (stop_date='' OR stop_date>?2)",
                        member_id, today));
    // The newest readable measurement, as the lists read rows: one that
    // cannot be read is left out, a query that fails is an error.
    KF_TRY_ASSIGN(const std::vector<VitalSign> latest,
                  sqlite::list<VitalSign>(connection_, record_queries::latest_vital_of_member(),
                                          record_sql::read_row<VitalSign>, member_id));
    if (!latest.empty()) {
        summary.latest_vitals = latest.front();
    }
    return summary;
}

Result<AppSettings> Database::get_settings() const {
    std::lock_guard lock(mutex_);
    // A key never saved has the field's default. A stored value this build
    // cannot read (a malformed number or flag) keeps the default too: it is
    // the user's setting that no longer means anything, and the next save
    // replaces it. A query that fails is an error: the defaults must never
    // pass for what was saved.
    AppSettings settings;
    Result<void> read;
    all_fields<AppSettings>([&](const auto& field, std::size_t) {
        auto stored = sqlite::list<std::string>(
            connection_, "SELECT value FROM settings WHERE key=?1",
            [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); }, field.name);
        if (!stored) {
            read = fail(std::move(stored.error()));
            return false;
        }
        if (!stored->empty()) {
            read_setting(stored->front(), settings.*field.member);
        }
        return true;
    });
    KF_TRY(read);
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

namespace {

// The settings row of the due reminders shown: one id a line. Not a field
// of AppSettings, so get_settings and save_settings never touch it.
constexpr const char* kDueRemindersShownKey = "due_reminders_shown";

}  // namespace

Result<std::vector<std::string>> Database::get_due_reminders_shown() const {
    std::lock_guard lock(mutex_);
    KF_TRY_ASSIGN(const std::vector<std::string> stored,
                  sqlite::list<std::string>(
                      connection_, "SELECT value FROM settings WHERE key=?1",
                      [](const sqlite::Statement& row, std::string& out) { return row.read_text(0, out); },
                      kDueRemindersShownKey));
    std::vector<std::string> ids;
    if (stored.empty())
        return ids;
    std::string_view text = stored.front();
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty())
            ids.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return ids;
}

Result<void> Database::save_due_reminders_shown(const std::vector<std::string>& ids) {
    std::string value;
    for (const std::string& id : ids) {
        value += id;
        value += '\n';
    }
    return write([&](sqlite::Connection& connection) {
        return sqlite::execute(connection, kSaveSetting, kDueRemindersShownKey, value);
    });
}

}  // namespace kinfolio
