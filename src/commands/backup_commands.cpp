#include "commands/backup_commands.h"

#include <functional>
#include <string_view>
#include <span>
#include <vector>

#include "commands/json_text.h"

namespace kinfolio::commands {
namespace {

constexpr std::string_view kWriterFailure = "the backup cannot be written: a stored text is not valid UTF-8";

// Writes one member's list (vital signs or records) after whatever the
// array already holds.
template <typename Record>
std::expected<void, std::string> write_member_lists(
    json_text::Output& out, const std::vector<FamilyMember>& members,
    const std::function<Result<std::vector<Record>>(const std::string&)>& list) {
    out.put_syntax('[');
    bool first = true;
    for (const FamilyMember& member : members) {
        auto records = list(member.id);
        if (!records) {
            return std::unexpected(records.error().display());
        }
        if (!json_text::write_elements(out, std::span<const Record>(*records), json_text::Layout::Backup, 1, first)) {
            return std::unexpected(std::string(kWriterFailure));
        }
    }
    json_text::close_array(out, json_text::Layout::Backup, 1, first);
    return {};
}

}  // namespace

std::expected<void, std::string> write_backup(AppState& state, json_text::Output& out) {
    if (auto unlocked = require_unlocked(state); !unlocked) {
        return std::unexpected(unlocked.error().display());
    }
    Database& database = *state.database;

    auto members = database.get_all_members();
    if (!members) {
        return std::unexpected(members.error().display());
    }
    // The sections are written in the document's key order, each member's
    // list read when its turn comes, so that only one member's rows are held
    // in memory at a time. Commands run one at a time, so nothing changes
    // between the reads.
    out.put("{\n  \"medical_records\": ");
    auto records = write_member_lists<MedicalRecord>(
        out, *members, [&](const std::string& id) { return database.get_records_by_member(id, ""); });
    if (!records) {
        return records;
    }
    out.put(",\n  \"members\": ");
    if (!json_text::write_array(out, std::span<const FamilyMember>(*members), json_text::Layout::Backup, 1)) {
        return std::unexpected(std::string(kWriterFailure));
    }
    out.put(",\n  \"vital_signs\": ");
    auto vitals = write_member_lists<VitalSign>(
        out, *members, [&](const std::string& id) { return database.get_vitals_by_member(id); });
    if (!vitals) {
        return vitals;
    }
    out.put("\n}");
    return {};
}

std::expected<std::string, std::string> export_data(AppState& state) {
    std::string document;
    json_text::Output out(document);
    if (auto written = write_backup(state, out); !written) {
        return std::unexpected(written.error());
    }
    return document;
}

Result<void> wipe_all_data(AppState& state) {
    if (auto unlocked = require_unlocked(state); !unlocked) {
        return unlocked;
    }
    if (auto wiped = state.database->wipe_all(); !wiped) {
        return wiped;
    }
    state.lock_state.lock();
    return {};
}

}  // namespace kinfolio::commands
