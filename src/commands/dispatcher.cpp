/*
 * Turns a named command and its JSON arguments into one handler call and a reply. A constant table
 * ties each name to its access, handler and argument kinds; a request is looked up there, its
 * arguments are decoded, the lock is checked for guarded rows, and the handler runs. Callers with
 * parsed JSON use `dispatch`, which only reads their arguments. The text entry points own the JSON
 * they parse, so large values can be moved out of it, and they wipe its remaining texts once the
 * reply is made. Exceptions thrown by commands become error replies.
 */
#include "commands/dispatcher.h"

#include <algorithm>
#include <exception>
#include <new>

#include "commands/arguments.h"
#include "commands/attachment_commands.h"
#include "commands/backup_commands.h"
#include "commands/command_table.h"
#include "commands/deleted_item_commands.h"
#include "commands/due_commands.h"
#include "commands/lab_commands.h"
#include "commands/master_password_commands.h"
#include "commands/medication_commands.h"
#include "commands/reminder_commands.h"
#include "commands/replies.h"
#include "commands/request_reader.h"
#include "commands/restore_commands.h"
#include "commands/safety_copy_commands.h"
#include "crypto/secret_bytes.h"

namespace kinfolio::commands {
namespace {

using arguments::Flag;
using arguments::Index;
using arguments::LabTestEntry;
using arguments::MedicationPlan;
using arguments::Member;
using arguments::Mode;
using arguments::Number;
using arguments::Optional;
using arguments::Panel;
using arguments::Record;
using arguments::Recurring;
using arguments::Secret;
using arguments::Settings;
using arguments::TakenText;
using arguments::Text;
using arguments::TextView;
using arguments::Vital;

// The text of an optional password argument, if one was given.
std::optional<std::string_view> password_text(const std::optional<crypto::SecretBytes>& password) {
    // An argument left out stays distinct from an empty password: it becomes nullopt. Otherwise
    // the result is a view into `password`'s own bytes, so that object must outlive its use; in
    // the table it is a handler parameter, alive until the command returns.
    if (!password) {
        return std::nullopt;
    }
    return arguments::text_of(*password);
}

// Used for the rows that have to work without a data key: asking whether a master password exists,
// setting one up, unlocking and locking.
constexpr Access kOpen = Access::Open;
constexpr Access kUnlocked = Access::Unlocked;

// The data commands are each one store operation: ids, timestamps and every
// other field come from the page and go to the store unchanged.
// Handlers take their decoded arguments by value: make_command moves each
// value in, so nothing is copied.
// NOLINTBEGIN(performance-unnecessary-value-param)
const CommandEntry kCommands[] = {
    make_command("check_has_master_password", kOpen,
                 [](AppState& state) { return check_has_master_password(state); }),
    make_command(
        "setup_master_password", kOpen,
        [](AppState& state, crypto::SecretBytes password) {
            // The command gets a view; the SecretBytes parameter keeps owning the bytes until this
            // handler returns.
            return setup_master_password(state, arguments::text_of(password));
        },
        Secret{"password"}),
    make_command(
        "unlock", kOpen,
        [](AppState& state, crypto::SecretBytes password) {
            return unlock(state, arguments::text_of(password));
        },
        Secret{"password"}),
    make_command("lock", kOpen, [](AppState& state) { lock(state); }),
    make_command(
        "change_master_password", kUnlocked,
        [](AppState& state, crypto::SecretBytes old_password, crypto::SecretBytes new_password) {
            // Kinds bind to handler parameters by position, not by name. Both parameters here have
            // the same type, so swapping the two kinds below would still compile and would
            // exchange the old and new passwords.
            return change_master_password(state, arguments::text_of(old_password),
                                          arguments::text_of(new_password));
        },
        Secret{"oldPassword"}, Secret{"newPassword"}),
    make_command(
        "create_member", kUnlocked,
        [](AppState& state, FamilyMember member) { return state.database->create_member(member); },
        Member{"member"}),
    make_command("get_all_members", kUnlocked,
                 [](AppState& state) { return state.database->get_all_members(); }),
    make_command(
        "update_member", kUnlocked,
        [](AppState& state, FamilyMember member) { return state.database->update_member(member); },
        Member{"member"}),
    make_command(
        "delete_member", kUnlocked,
        [](AppState& state, std::string id) { return state.database->delete_member(id); }, Text{"id"}),
    make_command(
        "create_vital", kUnlocked,
        [](AppState& state, VitalSign vital) { return state.database->create_vital(vital); }, Vital{"vital"}),
    make_command(
        "get_vitals", kUnlocked,
        [](AppState& state, std::string member_id) {
            // The key the page sends ("memberId") and the parameter's name are unrelated to the
            // compiler. Renaming the parameter changes nothing for the page, while renaming the
            // key changes the contract.
            return state.database->get_vitals_by_member(member_id);
        },
        Text{"memberId"}),
    make_command(
        "update_vital", kUnlocked,
        [](AppState& state, VitalSign vital) { return state.database->update_vital(vital); }, Vital{"vital"}),
    make_command(
        "delete_vital", kUnlocked,
        [](AppState& state, std::string id) { return state.database->delete_vital(id); }, Text{"id"}),
    make_command(
        "create_record", kUnlocked,
        [](AppState& state, MedicalRecord record) { return state.database->create_record(record); },
        Record{"record"}),
    make_command(
        "get_records", kUnlocked,
        [](AppState& state, std::string member_id, std::string record_type) {
            // `recordType` is not Optional: leaving the key out is an argument error, so a caller
            // with no particular type in mind must still send a text.
            return state.database->get_records_by_member(member_id, record_type);
        },
        Text{"memberId"}, Text{"recordType"}),
    make_command(
        "update_record", kUnlocked,
        [](AppState& state, MedicalRecord record) { return state.database->update_record(record); },
        Record{"record"}),
    make_command(
        "delete_record", kUnlocked,
        [](AppState& state, std::string id) { return state.database->delete_record(id); }, Text{"id"}),
    make_command(
        "create_medication", kUnlocked,
        [](AppState& state, Medication medication) { return create_medication(state, medication); },
        MedicationPlan{"medication"}),
    make_command(
        "update_medication", kUnlocked,
        [](AppState& state, Medication medication) { return update_medication(state, medication); },
        MedicationPlan{"medication"}),
    make_command(
        "delete_medication", kUnlocked,
        [](AppState& state, std::string id) { return delete_medication(state, id); }, Text{"id"}),
    make_command(
        "get_medications", kUnlocked,
        [](AppState& state, std::string member_id) { return get_medications(state, member_id); },
        Text{"memberId"}),
    make_command(
        "record_dose", kUnlocked,
        [](AppState& state, std::string medication_id, std::string scheduled_at, std::string status) {
            // The time and the status are handed on as the texts the page sent; this row does not
            // interpret them.
            return record_dose(state, medication_id, scheduled_at, status);
        },
        Text{"medicationId"}, Text{"scheduledAt"}, Text{"status"}),
    make_command(
        "get_dose_log", kUnlocked,
        [](AppState& state, std::string member_id, std::string from, std::string to) {
            return get_dose_log(state, member_id, from, to);
        },
        Text{"memberId"}, Text{"from"}, Text{"to"}),
    make_command(
        "get_summary", kUnlocked,
        [](AppState& state, std::string member_id) { return state.database->get_summary(member_id); },
        Text{"memberId"}),
    make_command(
        "get_due_items", kUnlocked,
        [](AppState& state, std::string member_id) { return get_due_items(state, member_id); },
        Text{"memberId"}),
    make_command(
        "get_recurring_items", kUnlocked,
        [](AppState& state, std::string member_id) { return state.database->get_recurring_items(member_id); },
        Text{"memberId"}),
    make_command(
        "create_recurring_item", kUnlocked,
        [](AppState& state, RecurringItem item) { return create_recurring_item(state, item); },
        Recurring{"item"}),
    make_command(
        "update_recurring_item", kUnlocked,
        [](AppState& state, RecurringItem item) { return update_recurring_item(state, item); },
        Recurring{"item"}),
    make_command(
        "delete_recurring_item", kUnlocked,
        [](AppState& state, std::string id) { return state.database->delete_recurring_item(id); },
        Text{"id"}),
    make_command(
        "set_schedule_override", kUnlocked,
        [](AppState& state, std::string member_id, std::string item_key, bool not_applicable,
           std::string due_date, std::string updated_at) {
            // Each of the five keys is required, so a call that marks an item not applicable must
            // still carry a `dueDate` text.
            return set_schedule_override(state, member_id, item_key, not_applicable, due_date, updated_at);
        },
        Text{"memberId"}, Text{"itemKey"}, Flag{"notApplicable"}, Text{"dueDate"}, Text{"updatedAt"}),
    make_command(
        "create_lab_panel", kUnlocked,
        [](AppState& state, LabPanel panel) { return state.database->create_lab_panel(panel); },
        Panel{"panel"}),
    make_command(
        "get_lab_panels", kUnlocked,
        [](AppState& state, std::string member_id) {
            return state.database->get_lab_panels_by_member(member_id);
        },
        Text{"memberId"}),
    make_command(
        "update_lab_panel", kUnlocked,
        [](AppState& state, LabPanel panel) { return state.database->update_lab_panel(panel); },
        Panel{"panel"}),
    make_command(
        "delete_lab_panel", kUnlocked,
        [](AppState& state, std::string id) { return state.database->delete_lab_panel(id); }, Text{"id"}),
    make_command("get_lab_catalogue", kUnlocked, [](AppState& state) { return get_lab_catalogue(state); }),
    make_command(
        "add_lab_test", kUnlocked,
        [](AppState& state, AddedLabTest test) { return add_lab_test(state, test); }, LabTestEntry{"test"}),
    make_command(
        "update_lab_test", kUnlocked,
        [](AppState& state, AddedLabTest test) { return update_lab_test(state, test); },
        LabTestEntry{"test"}),
    make_command(
        "delete_lab_test", kUnlocked,
        [](AppState& state, std::string id) { return delete_lab_test(state, id); }, Text{"id"}),
    // Reads the text only: nothing is stored.
    make_command(
        "parse_lab_text", kUnlocked,
        [](AppState& state, std::string_view text, std::optional<std::string> title) {
            // `text` is a view into the request's JSON rather than a copy, so the command must run
            // while that JSON is alive; run_entry decodes and runs within one call for this
            // reason. A `title` left out reaches the parser as an empty one, and the temporary
            // string made for it lasts until the call returns.
            return parse_lab_text(state, text, title.value_or(""));
        },
        TextView{"text"}, Optional<Text>{"title"}),
    make_command("get_settings", kUnlocked, [](AppState& state) { return state.database->get_settings(); }),
    make_command(
        "save_settings", kUnlocked,
        [](AppState& state, AppSettings settings) { return state.database->save_settings(settings); },
        Settings{"settings"}),
    make_command("export_data", kUnlocked, [](AppState& state) { return export_data(state); }),
    make_command(
        "export_encrypted_backup", kUnlocked,
        [](AppState& state, crypto::SecretBytes password) {
            return export_encrypted_backup(state, arguments::text_of(password));
        },
        Secret{"password"}),
    make_command("wipe_all_data", kUnlocked, [](AppState& state) { return wipe_all_data(state); }),
    make_command(
        "preview_backup", kUnlocked,
        [](AppState& state, std::string backup, std::optional<crypto::SecretBytes> password) {
            // A backup can be large, so its text is moved at each step: out of the request by
            // TakenText, into this handler, and on from here. Through `dispatch` the arguments are
            // const, so the decoder reads the value instead of taking it.
            return preview_backup(state, std::move(backup), password_text(password));
        },
        TakenText{"backup"}, Optional<Secret>{"password"}),
    make_command(
        "restore_backup", kUnlocked,
        [](AppState& state, std::string backup, RestoreMode mode, std::optional<crypto::SecretBytes> password,
           std::optional<crypto::SecretBytes> master_password) {
            // Each password may be missing on its own; an absent key arrives as nullopt, which
            // lets the command tell "not given" from an empty text.
            return restore_backup(state, std::move(backup), mode, password_text(password),
                                  password_text(master_password));
        },
        TakenText{"backup"}, Mode{"mode"}, Optional<Secret>{"password"}, Optional<Secret>{"masterPassword"}),
    make_command(
        "add_attachment", kUnlocked,
        [](AppState& state, std::optional<std::string> record_id, std::optional<std::string> lab_panel_id,
           std::string file_name, std::string mime_type, std::string data) -> Result<std::string> {
            // The lambda's declared return type gives the macro's early error return and the final
            // result one type to convert to. When both or neither id is given, the command ends
            // here and the file's data is not looked at.
            KF_TRY_ASSIGN(const AttachmentOwner owner,
                          attachment_owner(std::move(record_id), std::move(lab_panel_id)));
            return add_attachment(state, owner, file_name, mime_type, std::move(data));
        },
        Optional<Text>{"recordId"}, Optional<Text>{"labPanelId"}, Text{"fileName"}, Text{"mimeType"},
        TakenText{"data"}),
    make_command(
        "get_attachment", kUnlocked,
        [](AppState& state, std::string id) { return get_attachment(state, id); }, Text{"id"}),
    make_command(
        "delete_attachment", kUnlocked,
        [](AppState& state, std::string id) { return delete_attachment(state, id); }, Text{"id"}),
    make_command(
        "get_attachment_preview", kUnlocked,
        [](AppState& state, std::string id) { return get_attachment_preview(state, id); }, Text{"id"}),
    make_command(
        "get_attachment_page", kUnlocked,
        [](AppState& state, std::string id, int64_t page) { return get_attachment_page(state, id, page); },
        Text{"id"}, Index{"page"}),
    make_command(
        "list_attachments", kUnlocked,
        [](AppState& state, std::optional<std::string> record_id,
           std::optional<std::string> lab_panel_id) -> Result<std::vector<Attachment>> {
            // The owner is settled by the same function as in add_attachment, so the list asks for
            // the kind and id under which files were stored, and the same both-or-neither refusal
            // applies.
            KF_TRY_ASSIGN(const AttachmentOwner owner,
                          attachment_owner(std::move(record_id), std::move(lab_panel_id)));
            return state.database->list_attachments(std::string(owner.kind), owner.id);
        },
        Optional<Text>{"recordId"}, Optional<Text>{"labPanelId"}),
    make_command("get_attachment_usage", kUnlocked,
                 [](AppState& state) { return state.database->attachment_usage(); }),
    make_command("list_safety_copies", kUnlocked, [](AppState& state) { return list_safety_copies(state); }),
    make_command(
        "read_safety_copy", kUnlocked,
        [](AppState& state, std::string file_name) { return read_safety_copy(state, file_name); },
        Text{"fileName"}),
    make_command("list_deleted_items", kUnlocked, [](AppState& state) { return list_deleted_items(state); }),
    make_command(
        "restore_deleted_item", kUnlocked,
        [](AppState& state, int64_t id) { return state.database->restore_deleted_item(id); }, Number{"id"}),
    make_command(
        "discard_deleted_item", kUnlocked,
        [](AppState& state, int64_t id) { return state.database->discard_deleted_item(id); }, Number{"id"}),
    make_command("get_reminder_status", kUnlocked,
                 [](AppState& state) { return get_reminder_status(state); }),
    make_command(
        "set_background_reminders", kUnlocked,
        [](AppState& state, bool enabled) { return set_background_reminders(state, enabled); },
        Flag{"enabled"}),
    make_command(
        "search", kUnlocked,
        [](AppState& state, std::string text,
           std::string member_id) { return state.database->search(text, member_id); },
        Text{"text"}, Text{"memberId"}),
};
// NOLINTEND(performance-unnecessary-value-param)

// Decodes the arguments (taking the values it may from `args` when they are
// not const), then (for a guarded command) checks the lock once, then runs
// the command: an argument error wins over the lock.
template <typename Arguments>
Reply run_entry(AppState& state, const CommandEntry& entry, Arguments& args) {
    // `Arguments` is deduced together with its const, so the caller's JSON picks the decoder. The
    // choice has to be `if constexpr`: decode_taking accepts only a non-const reference, and a
    // plain `if` would not compile for const arguments.
    auto invocation = [&] {
        if constexpr (std::is_const_v<Arguments>) {
            return entry.decode(args);
        } else {
            return entry.decode_taking(args);
        }
    }();
    if (!invocation) {
        return reply_from(invocation.error());
    }
    // Open rows skip this check, which is what lets `unlock` run while locked. A taking decoder
    // may already have moved values out of `args`, so after a refusal here the same JSON cannot be
    // decoded again.
    if (entry.access == Access::Unlocked) {
        if (auto unlocked = require_unlocked(state); !unlocked) {
            return reply_from(unlocked.error());
        }
    }
    // Running moves the decoded values into the handler, so an Invocation is good for one run. It
    // happens here while `args`, which the values may still refer to, is alive.
    return (*invocation)(state);
}

// Overwrites every string value of `value` (keys are command and argument
// names, never secret).
void wipe_texts(nlohmann::json& value) {
    if (value.is_string()) {
        std::string& text = value.get_ref<std::string&>();
        // Covers the capacity, not just the size. A text moved out by the decoder can have size
        // zero while its characters, if it was short, still lie in the string's own inline buffer.
        crypto::cleanse(text.data(), text.capacity());
    } else if (value.is_structured()) {
        // Iterating an object gives its values, so one loop serves arrays and objects and reaches
        // texts at each depth. Numbers, booleans and null match neither branch and are left as
        // they are.
        for (auto& element : value) {
            wipe_texts(element);
        }
    }
}

// The request is the caller's to drop: its arguments may be taken.
Reply handle_parsed_request(AppState& state, nlohmann::json& request) {
    // Tested first for the sake of the message: find() on a value that is not an object also gives
    // end(), and the caller would be told about `cmd` instead of the shape of the request.
    if (!request.is_object()) {
        return reply_from(AppError::bad_request("应为 JSON 对象 {\"cmd\": 命令名, \"args\": {...}}"));
    }
    const auto name = request.find("cmd");
    // The end test must come first, since an end iterator may not be dereferenced.
    if (name == request.end() || !name->is_string()) {
        return reply_from(AppError::bad_request("cmd 应为文本"));
    }
    // Stands in for a missing `args`, so {"cmd": "lock"} is a complete request, while an `unlock`
    // sent that way fails with the missing "password" key. It is a local of this function because
    // the reference below must stay valid until the command has run.
    nlohmann::json no_arguments = nlohmann::json::object();
    const auto args = request.find("args");
    nlohmann::json& arguments = args == request.end() ? no_arguments : *args;
    // A reference into the request is enough: decoders take values only from `args`, so the name
    // stays intact.
    const std::string& command = name->get_ref<const std::string&>();
    // The first row with the name wins, so names in the table have to be unique; a second row
    // under the same name would not be reached.
    const auto entry = std::ranges::find(kCommands, command, &CommandEntry::name);
    if (entry == std::ranges::end(kCommands)) {
        return Reply::failure(not_found_text(command));
    }
    // Wrapped here as well as in the callers. An exception from the command becomes a reply at
    // this point, so control returns normally and the callers go on to wipe the parsed texts; with
    // the outer wrapper alone, the exception would skip that step.
    return answer_without_throwing([&] { return run_entry(state, *entry, arguments); });
}

}  // namespace

// The span views the table itself and stays valid while the program runs. The rows hold
// std::function objects and are built during static initialisation, so initialisers in other
// source files must not depend on them.
std::span<const CommandEntry> command_table() {
    return kCommands;
}

// One source for the wording: text requests use it above, and a caller that gets nothing from
// `dispatch` can use it to give the same answer.
std::string not_found_text(std::string_view name) {
    return AppError::unknown_command(name).display();
}

// The one boundary between the commands and their callers: whatever a
// command throws becomes an error reply, so no call ends the process.
Reply answer_without_throwing(const std::function<Reply()>& call) {
    // The handlers go from the narrowest type to the widest. std::bad_alloc derives from
    // std::exception, so placed second it would be caught as one and lose its own message; the
    // last handler takes thrown values that are not exceptions of the standard hierarchy.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return reply_from(AppError::internal("内存不足"));
    } catch (const std::exception& exception) {
        return reply_from(AppError::internal(exception.what()));
    } catch (...) {
        return reply_from(AppError::internal("未知异常"));
    }
}

// Nullopt means only that no row has this name; a command that ran and failed still gives a Reply.
// `args` is const, so the values stay whole in the caller's JSON, and clearing any password in it
// afterwards is the caller's task.
std::optional<Reply> dispatch(AppState& state, std::string_view name, const nlohmann::json& args) {
    const auto entry = std::ranges::find(kCommands, name, &CommandEntry::name);
    if (entry == std::ranges::end(kCommands)) {
        return std::nullopt;
    }
    return answer_without_throwing([&] { return run_entry(state, *entry, args); });
}

Reply handle_request(AppState& state, std::string_view request_json) {
    return answer_without_throwing([&] {
        // Parsing sits inside the wrapper, so whatever the reader throws also becomes a reply.
        nlohmann::json request = read_request(request_json);
        // The command must finish before the wipe, because a TextView argument reads the request's
        // own text. Keeping the reply in a variable makes room for the wipe between the run and
        // the return.
        Reply reply = handle_parsed_request(state, request);
        // The request may have carried a password: its parsed texts are wiped
        // before they are freed.
        wipe_texts(request);
        return reply;
    });
}

Reply handle_request_taking_buffer(AppState& state, std::string& request) {
    return answer_without_throwing([&] {
        // Takes the same path as handle_request, but the reader works in the caller's own string,
        // so the caller should not count on that string's contents afterwards.
        nlohmann::json parsed = read_request_in_place(request);
        Reply reply = handle_parsed_request(state, parsed);
        wipe_texts(parsed);
        return reply;
    });
}

Reply handle_request_and_wipe(AppState& state, std::span<char> request_json) {
    // handle_request answers exceptions with a reply instead of passing them on, so a request that
    // fails still reaches the cleanse below.
    Reply reply = handle_request(state, std::string_view(request_json.data(), request_json.size()));
    // Clears the raw text, which is separate from the parsed values handle_request wipes. It has
    // to come last, since parsing reads from this buffer.
    crypto::cleanse(request_json.data(), request_json.size());
    return reply;
}

}  // namespace kinfolio::commands
