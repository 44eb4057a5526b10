#include "backup/writer.h"

#include <span>

#include "backup/attachment_rows.h"
#include "backup/document.h"
#include "backup/huge_pages.h"
#include "models/json_text.h"

namespace kinfolio {
namespace {

using json_text::Layout;
using Mode = json_text::Output::Mode;

template <typename Record>
void write_section(json_text::Output& out, std::string_view key, const std::vector<Record>& records) {
    out.put_line_break(1);
    json_text::write_string(out, key);
    out.put_syntax(": ");
    json_text::write_array(out, std::span<const Record>(records), Layout::Backup, 1);
}

// Appends the document to `text` in `mode`, in a buffer sized once for the
// document and `room_beyond(its estimated size)` more bytes. With
// `releasing` (the rows' own files), each file's bytes are freed once written.
void write_document(std::string& text, const FamilyRows& rows, Mode mode,
                    std::vector<AttachmentFile>* releasing, std::size_t (*room_beyond)(std::size_t)) {
    // Sized up front from the rows read (escaping inside a string adds a
    // little: a backslash before each quote of the document).
    const std::size_t size =
        json_text::estimated_size(std::span<const MedicalRecord>(rows.medical_records), Layout::Backup) +
        json_text::estimated_size(std::span<const Medication>(rows.medications), Layout::Backup) +
        json_text::estimated_size(std::span<const DoseRecord>(rows.dose_log), Layout::Backup) +
        json_text::estimated_size(std::span<const FamilyMember>(rows.members), Layout::Backup) +
        json_text::estimated_size(std::span<const VitalSign>(rows.vital_signs), Layout::Backup) +
        json_text::estimated_size(std::span<const RecurringItem>(rows.recurring_items), Layout::Backup) +
        json_text::estimated_size(std::span<const ScheduleOverride>(rows.schedule_overrides),
                                  Layout::Backup) +
        json_text::estimated_size(std::span<const LabPanel>(rows.lab_panels), Layout::Backup) +
        json_text::estimated_size(std::span<const AddedLabTest>(rows.lab_tests), Layout::Backup);
    std::size_t file_bytes = 0;
    for (const AttachmentFile& file : rows.attachments) {
        file_bytes += (file.bytes.size() + 2) / 3 * 4 + file.info.file_name.size() + 512;
    }
    const std::size_t document = size + (mode == Mode::InsideString ? size / 8 : 0) + file_bytes + 64;
    text.reserve(text.size() + document + (room_beyond ? room_beyond(document) : 0));
    // Tens of megabytes written once: backing them with huge pages saves a
    // first-touch fault per 4 KiB page, which on virtual machines costs more
    // than writing the text (bench/run's export100k leaves its target without it).
    advise_huge_pages(text.data(), text.capacity());
    json_text::Output out(text, mode);
    // The keys in ascending byte order.
    out.put_syntax('{');
    out.put_line_break(1);
    json_text::write_string(out, backup_key(BackupSection::Attachments));
    out.put_syntax(": ");
    if (releasing) {
        write_attachment_rows_releasing(out, *releasing);
    } else {
        write_attachment_rows(out, rows.attachments);
    }
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::DoseLog), rows.dose_log);
    out.put_syntax(',');
    out.put_line_break(1);
    json_text::write_string(out, kBackupVersionKey);
    out.put_syntax(": ");
    json_text::write_value(out, kBackupFormatVersion);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::LabPanels), rows.lab_panels);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::LabTests), rows.lab_tests);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::MedicalRecords), rows.medical_records);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::Medications), rows.medications);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::Members), rows.members);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::RecurringItems), rows.recurring_items);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::ScheduleOverrides), rows.schedule_overrides);
    out.put_syntax(',');
    write_section(out, backup_key(BackupSection::VitalSigns), rows.vital_signs);
    out.put_line_break(0);
    out.put_syntax('}');
}

}  // namespace

std::string backup_document_json_string(const FamilyRows& rows) {
    std::string text = "\"";
    write_document(text, rows, Mode::InsideString, nullptr, nullptr);
    text += '"';
    return text;
}

std::string backup_document_json_string(FamilyRows&& rows) {
    std::string text = "\"";
    write_document(text, rows, Mode::InsideString, &rows.attachments, nullptr);
    text += '"';
    return text;
}

std::string backup_document_text(const FamilyRows& rows) {
    std::string text;
    write_document(text, rows, Mode::Plain, nullptr, nullptr);
    return text;
}

std::string backup_document_text(FamilyRows&& rows, std::size_t (*room_beyond)(std::size_t document_size)) {
    std::string text;
    write_document(text, rows, Mode::Plain, &rows.attachments, room_beyond);
    return text;
}

}  // namespace kinfolio
