#include "commands/dispatcher.h"

#include <algorithm>
#include <array>

#include "commands/arguments.h"
#include "commands/backup_commands.h"
#include "commands/command_table.h"
#include "commands/data_commands.h"
#include "commands/master_password_commands.h"
#include "commands/replies.h"

namespace kinfolio::commands {
namespace {

using arguments::Member;
using arguments::Record;
using arguments::Settings;
using arguments::Text;
using arguments::Vital;

std::array<CommandEntry, 21> build_table() {
    return {
        make_command("check_has_master_password", [](AppState& state) {
            return Reply::success(check_has_master_password(state) ? "true" : "false");
        }),
        make_command("setup_master_password", [](AppState& state, std::string password) {
            return reply_from(setup_master_password(state, password));
        }, Text{"password"}),
        make_command("unlock", [](AppState& state, std::string password) {
            return reply_from(unlock(state, password));
        }, Text{"password"}),
        make_command("lock", [](AppState& state) {
            lock(state);
            return Reply::success("null");
        }),
        make_command("create_member", [](AppState& state, FamilyMember member) {
            return reply_from(create_member(state, member));
        }, Member{"member"}),
        make_command("get_all_members", [](AppState& state) {
            return reply_from(get_all_members(state));
        }),
        make_command("update_member", [](AppState& state, FamilyMember member) {
            return reply_from(update_member(state, member));
        }, Member{"member"}),
        make_command("delete_member", [](AppState& state, std::string id) {
            return reply_from(delete_member(state, id));
        }, Text{"id"}),
        make_command("create_vital", [](AppState& state, VitalSign vital) {
            return reply_from(create_vital(state, vital));
        }, Vital{"vital"}),
        make_command("get_vitals", [](AppState& state, std::string member_id) {
            return reply_from(get_vitals(state, member_id));
        }, Text{"memberId"}),
        make_command("update_vital", [](AppState& state, VitalSign vital) {
            return reply_from(update_vital(state, vital));
        }, Vital{"vital"}),
        make_command("delete_vital", [](AppState& state, std::string id) {
            return reply_from(delete_vital(state, id));
        }, Text{"id"}),
        make_command("create_record", [](AppState& state, MedicalRecord record) {
            return reply_from(create_record(state, record));
        }, Record{"record"}),
        make_command("get_records", [](AppState& state, std::string member_id, std::string record_type) {
            return reply_from(get_records(state, member_id, record_type));
        }, Text{"memberId"}, Text{"recordType"}),
        make_command("update_record", [](AppState& state, MedicalRecord record) {
            return reply_from(update_record(state, record));
        }, Record{"record"}),
        make_command("delete_record", [](AppState& state, std::string id) {
            return reply_from(delete_record(state, id));
        }, Text{"id"}),
        make_command("get_summary", [](AppState& state, std::string member_id) {
            return reply_from(get_summary(state, member_id));
        }, Text{"memberId"}),
        make_command("get_settings", [](AppState& state) {
            return reply_from(get_settings(state));
        }),
        make_command("save_settings", [](AppState& state, AppSettings settings) {
            return reply_from(save_settings(state, settings));
        }, Settings{"settings"}),
        make_command("export_data", [](AppState& state) {
            // The result is already JSON text: the document as one string.
            auto document = export_data(state);
            return document ? Reply::success(std::move(*document))
                            : Reply::failure(std::move(document.error()));
        }),
        make_command("wipe_all_data", [](AppState& state) {
            return reply_from(wipe_all_data(state));
        }),
    };
}

}  // namespace

std::span<const CommandEntry> command_table() {
    static const auto table = build_table();
    return table;
}

std::string argument_error_text(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
           std::string(reason);
}

std::string not_found_text(std::string_view name) {
    return "command " + std::string(name) + " not found";
}

std::optional<Reply> dispatch(AppState& state, std::string_view name, const nlohmann::json& args) {
    const auto table = command_table();
    const auto entry = std::ranges::find(table, name, &CommandEntry::name);
    if (entry == table.end()) {
        return std::nullopt;
    }
    return entry->run(state, args);
}

Reply handle_request(AppState& state, std::string_view request_json) {
    const nlohmann::json request = nlohmann::json::parse(request_json, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object()) {
        return Reply::failure("invalid request: expected a JSON object {\"cmd\": NAME, \"args\": {...}}");
    }
    const auto name = request.find("cmd");
    if (name == request.end() || !name->is_string()) {
        return Reply::failure("invalid request: `cmd` must be a string");
    }
    static const nlohmann::json no_arguments = nlohmann::json::object();
    const auto args = request.find("args");
    const nlohmann::json& arguments = args == request.end() ? no_arguments : *args;
    const std::string& command = name->get_ref<const std::string&>();
    if (auto reply = dispatch(state, command, arguments)) {
        return std::move(*reply);
    }
    return Reply::failure(not_found_text(command));
}

}  // namespace kinfolio::commands
