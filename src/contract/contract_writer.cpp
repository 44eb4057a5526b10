#include "contract/contract_writer.h"

#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backup/reports.h"
#include "backup/wrong_files.h"
#include "commands/attachment_commands.h"
#include "commands/reminder_commands.h"
#include "commands/safety_copy_commands.h"
#include "commands/wire_types.h"
#include "db/deleted_items.h"
#include "errors/app_error.h"
#include "labs/lab_catalogue.h"
#include "labs/lab_text_parser.h"
#include "models/due_records.h"
#include "models/field_rules.h"
#include "models/record_fields.h"
#include "models/search_hit.h"

namespace kinfolio::contract {
namespace {

constexpr std::string_view kHeader =
    "// The contract between the page and the core, written by write_contract\n"
    "// (src/contract) from the core's command table, record descriptions, word\n"
    "// lists and error texts. Do not edit it: change the core and build. It is\n"
    "// committed so the page builds and tests on its own; every build of the\n"
    "// window writes it again before the page is built, and the\n"
    "// contract_is_current test fails while the committed copy is stale.\n";

// A text as a TypeScript string literal (JSON's quoting is TypeScript's).
std::string ts_string(std::string_view text) {
    return nlohmann::json(text).dump();
}

// "RestoreMode" -> "restoreModeValues".
std::string values_constant(std::string_view type_name) {
    std::string name(type_name);
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name + "Values";
}

void write_value_list(std::string& out, const rules::ValueList& list) {
    out += "\nexport const " + values_constant(list.name) + " = [";
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        out += (i == 0 ? "" : ", ") + ts_string(list.values[i]);
    }
    out += "] as const;\n";
    out +=
        "export type " + std::string(list.name) + " = (typeof " + values_constant(list.name) + ")[number];\n";
}

template <typename Record>
void write_interface(std::string& out) {
    out += "\nexport interface " + std::string(Description<Record>::name) + " {\n";
    for_each_field<Record>([&](const auto& field) {
        out += "  " + std::string(field.name) + (field.presence == Presence::Optional ? "?" : "") + ": " +
               commands::wire::field_type_of(field) + ";\n";
    });
    out += "}\n";
}

struct NamedError {
    std::string_view name;
    AppError error;
};

void write_error_texts(std::string& out) {
    const NamedError errors[] = {
        {"locked", AppError::locked()},
        {"noMasterPassword", AppError::no_master_password()},
        {"wrongPassword", AppError::wrong_password()},
        {"alreadySet", AppError::already_set()},
        {"backupPasswordNeeded", AppError::backup_password_needed()},
        {"backupPasswordWrong", AppError::backup_password_wrong()},
        // The plain first sentences of a refused file; the detail follows them.
        {"backupIncomplete", AppError::bad_backup(std::string(wrong_file_texts::kIncomplete))},
        {"backupIsPdf", AppError::bad_backup(std::string(wrong_file_texts::kPdf))},
        {"backupIsPicture", AppError::bad_backup(std::string(wrong_file_texts::kPicture))},
        {"backupIsArchive", AppError::bad_backup(std::string(wrong_file_texts::kArchive))},
        {"backupIsDatabase", AppError::bad_backup(std::string(wrong_file_texts::kDatabase))},
        {"backupNotJson", AppError::bad_backup(std::string(wrong_file_texts::kNotJson))},
    };
    out += "\n/** The fixed texts of the core's errors that the page recognises. */\n";
    out += "export const errorTexts = {\n";
    for (const NamedError& error : errors) {
        out += "  " + std::string(error.name) + ": " + ts_string(error.error.display()) + ",\n";
    }
    out += "} as const;\n";
}

void write_commands(std::string& out, std::span<const commands::CommandEntry> commands) {
    out += "\n/** What a command without arguments takes. */\n";
    out += "export type NoArgs = Record<string, never>;\n";
    out += "\n/** Every command: the object of its arguments and the type of its answer. */\n";
    out += "export interface Commands {\n";
    for (const commands::CommandEntry& command : commands) {
        std::string args;
        for (const commands::ArgumentShape& argument : command.arguments) {
            args += (args.empty() ? "{ " : "; ") + std::string(argument.key) +
                    (argument.may_be_left_out ? "?" : "") + ": " + argument.type();
        }
        if (args.empty()) {
            args = "NoArgs";
        } else {
            args += " }";
        }
        out += "  " + std::string(command.name) + ": { args: " + args + "; result: " + command.answer() +
               " };\n";
    }
    out += "}\n";
}

}  // namespace

std::string contract_text(std::span<const commands::CommandEntry> commands) {
    std::string out(kHeader);
    for (const rules::ValueList* list : rules::kValueLists) {
        write_value_list(out, *list);
    }
    for (const rules::ValueList* list : rules::kDueValueLists) {
        write_value_list(out, *list);
    }
    write_interface<FamilyMember>(out);
    write_interface<VitalSign>(out);
    write_interface<MedicalRecord>(out);
    write_interface<Medication>(out);
    write_interface<DoseRecord>(out);
    write_interface<DoseLogEntry>(out);
    write_interface<LabResult>(out);
    write_interface<LabPanel>(out);
    write_interface<LabTestUnit>(out);
    write_interface<AddedLabTest>(out);
    write_interface<labs::LabUnit>(out);
    write_interface<labs::LabTest>(out);
    write_interface<labs::LabTemplate>(out);
    write_interface<labs::LabCatalogue>(out);
    write_interface<labs::ParsedLabResult>(out);
    write_interface<AppSettings>(out);
    write_interface<HealthSummary>(out);
    write_interface<RecurringItem>(out);
    write_interface<ScheduleOverride>(out);
    write_interface<DueItem>(out);
    write_interface<Attachment>(out);
    write_interface<commands::AttachmentContent>(out);
    write_interface<RenderedImage>(out);
    write_interface<AttachmentUsage>(out);
    write_interface<MemberPreview>(out);
    write_interface<ReplaceLoss>(out);
    write_interface<BackupPreview>(out);
    write_interface<RestoreCounts>(out);
    write_interface<RestoreSummary>(out);
    write_interface<commands::SafetyCopyListing>(out);
    write_interface<DeletedItem>(out);
    write_interface<commands::ReminderStatus>(out);
    write_interface<SearchHit>(out);
    write_error_texts(out);
    write_commands(out, commands);
    return out;
}

}  // namespace kinfolio::contract
