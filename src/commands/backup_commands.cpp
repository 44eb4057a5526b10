#include "commands/backup_commands.h"

#include <span>

#include "commands/huge_pages.h"
#include "models/backup.h"
#include "models/json_text.h"

namespace kinfolio::commands {
namespace {

using json_text::Layout;

template <typename Record>
void write_section(json_text::Output& out, std::string_view key, const std::vector<Record>& records) {
    out.put_line_break(1);
    json_text::write_string(out, key);
    out.put_syntax(": ");
    json_text::write_array(out, std::span<const Record>(records), Layout::Backup, 1);
}

}  // namespace

Result<JsonText> export_data(AppState& state) {
    KF_TRY_ASSIGN(const BackupRows rows, state.database->read_backup());
    // The document is written straight into the JSON string that carries it,
    // sized up front from the rows read (escaping inside the string adds a
    // little: a backslash before each quote of the document).
    std::string text = "\"";
    const std::size_t size =
        json_text::estimated_size(std::span<const MedicalRecord>(rows.medical_records), Layout::Backup) +
        json_text::estimated_size(std::span<const FamilyMember>(rows.members), Layout::Backup) +
        json_text::estimated_size(std::span<const VitalSign>(rows.vital_signs), Layout::Backup);
    text.reserve(size + size / 8 + 64);
    // Tens of megabytes written once: backing them with huge pages saves a
    // first-touch fault per 4 KiB page, which on virtual machines costs more
    // than writing the text (bench/run's export100k leaves its target without it).
    advise_huge_pages(text.data(), text.capacity());
    json_text::Output out(text, json_text::Output::Mode::InsideString);
    // The keys in ascending byte order.
    out.put_syntax('{');
    out.put_line_break(1);
    json_text::write_string(out, "format_version");
    out.put_syntax(": ");
    json_text::write_value(out, kBackupFormatVersion);
    out.put_syntax(',');
    write_section(out, "medical_records", rows.medical_records);
    out.put_syntax(',');
    write_section(out, "members", rows.members);
    out.put_syntax(',');
    write_section(out, "vital_signs", rows.vital_signs);
    out.put_line_break(0);
    out.put_syntax('}');
    text += '"';
    return JsonText{std::move(text)};
}

Result<void> wipe_all_data(AppState& state) {
    KF_TRY(state.database->wipe_all());
    state.lock_state.lock();
    return {};
}

}  // namespace kinfolio::commands
