#include "commands/backup_commands.h"

#include <nlohmann/json.hpp>

#include "models/records_json.h"

namespace kinfolio::commands {
namespace {

// Re-keys a record's field-ordered JSON form into a tree whose objects keep
// their keys in ascending byte order, as the backup document wants.
template <typename Record>
nlohmann::json sorted_json(const Record& record) {
    const nlohmann::ordered_json fields = to_json(record);
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields.items()) {
        switch (value.type()) {
        case nlohmann::ordered_json::value_t::string:
            object.emplace(key, value.template get_ref<const std::string&>());
            break;
        case nlohmann::ordered_json::value_t::boolean:
            object.emplace(key, value.template get<bool>());
            break;
        case nlohmann::ordered_json::value_t::number_integer:
            object.emplace(key, value.template get<int64_t>());
            break;
        case nlohmann::ordered_json::value_t::number_unsigned:
            object.emplace(key, value.template get<uint64_t>());
            break;
        case nlohmann::ordered_json::value_t::number_float:
            object.emplace(key, value.template get<double>());
            break;
        default:
            // Records hold only scalars; anything else (null) is written as null.
            object.emplace(key, nullptr);
            break;
        }
    }
    return object;
}

}  // namespace

std::expected<std::string, std::string> export_data(AppState& state) {
    if (auto unlocked = require_unlocked(state); !unlocked) {
        return std::unexpected(unlocked.error().display());
    }
    Database& database = *state.database;

    nlohmann::json members = nlohmann::json::array();
    nlohmann::json vital_signs = nlohmann::json::array();
    nlohmann::json medical_records = nlohmann::json::array();
    auto all_members = database.get_all_members();
    if (!all_members) {
        return std::unexpected(all_members.error().display());
    }
    for (const FamilyMember& member : *all_members) {
        members.push_back(sorted_json(member));
        auto vitals = database.get_vitals_by_member(member.id);
        if (!vitals) {
            return std::unexpected(vitals.error().display());
        }
        for (const VitalSign& vital : *vitals) {
            vital_signs.push_back(sorted_json(vital));
        }
        auto records = database.get_records_by_member(member.id, "");
        if (!records) {
            return std::unexpected(records.error().display());
        }
        for (const MedicalRecord& record : *records) {
            medical_records.push_back(sorted_json(record));
        }
    }

    nlohmann::json document = nlohmann::json::object();
    document["medical_records"] = std::move(medical_records);
    document["members"] = std::move(members);
    document["vital_signs"] = std::move(vital_signs);
    try {
        return document.dump(2);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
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
