#include "commands/backup_commands.h"

#include <iterator>
#include <span>
#include <vector>

#include "commands/json_text.h"

namespace kinfolio::commands {
std::expected<std::string, std::string> export_data(AppState& state) {
    if (auto unlocked = require_unlocked(state); !unlocked) {
        return std::unexpected(unlocked.error().display());
    }
    Database& database = *state.database;

    auto members = database.get_all_members();
    if (!members) {
        return std::unexpected(members.error().display());
    }
    std::vector<VitalSign> vital_signs;
    std::vector<MedicalRecord> medical_records;
    for (const FamilyMember& member : *members) {
        auto vitals = database.get_vitals_by_member(member.id);
        if (!vitals) {
            return std::unexpected(vitals.error().display());
        }
        std::move(vitals->begin(), vitals->end(), std::back_inserter(vital_signs));
        auto records = database.get_records_by_member(member.id, "");
        if (!records) {
            return std::unexpected(records.error().display());
        }
        std::move(records->begin(), records->end(), std::back_inserter(medical_records));
    }

    // The document's own keys, like every record's, in ascending byte order.
    using json_text::Layout;
    std::string document;
    document.reserve((members->size() + vital_signs.size() + medical_records.size()) * 400 + 64);
    document += "{\n  \"medical_records\": ";
    bool written = json_text::append_array(document, std::span<const MedicalRecord>(medical_records), Layout::Backup, 1);
    document += ",\n  \"members\": ";
    written = written && json_text::append_array(document, std::span<const FamilyMember>(*members), Layout::Backup, 1);
    document += ",\n  \"vital_signs\": ";
    written = written && json_text::append_array(document, std::span<const VitalSign>(vital_signs), Layout::Backup, 1);
    document += "\n}";
    if (!written) {
        return std::unexpected(std::string("the backup cannot be written: a stored text is not valid UTF-8"));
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
