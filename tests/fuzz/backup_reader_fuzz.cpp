// libFuzzer target: arbitrary texts against the backup reader.
//
// The reader must answer every text with a document or a BadBackup error,
// never crash, throw or leak. A document it accepts must keep its promises:
// no id twice within a table, every measurement's, record's and plan's
// member among the members, every dose's plan among the plans; and writing its rows back out and reading them
// again must give the same rows (nothing accepted is lost or altered on the way through the JSON writer).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "backup/attachment_rows.h"
#include "backup/document.h"
#include "models/json_text.h"

namespace {

using namespace kinfolio;

template <typename Record>
void write_rows(json_text::Output& out, std::string_view key, const std::vector<Record>& rows) {
    json_text::write_string(out, key);
    out.put_syntax(':');
    json_text::write_array(out, std::span<const Record>(rows), json_text::Layout::Compact, 0);
}

// The document's files with their bytes decoded.
std::vector<AttachmentFile> decoded_files(const BackupDocument& document) {
    std::vector<AttachmentFile> files;
    for (const BackupFile& file : document.files) {
        AttachmentFile decoded{.info = file.info, .bytes = {}};
        if (!decode_file(file, decoded.bytes)) {
            std::abort();  // the reader checked every file's Base64
        }
        files.push_back(std::move(decoded));
    }
    return files;
}

std::string written(const BackupDocument& document) {
    std::string text;
    json_text::Output out(text);
    out.put_syntax("{\"format_version\":");
    json_text::write_value(out, document.format_version);
    out.put_syntax(',');
    write_rows(out, "members", document.rows.members);
    out.put_syntax(',');
    write_rows(out, "vital_signs", document.rows.vital_signs);
    out.put_syntax(',');
    write_rows(out, "medical_records", document.rows.medical_records);
    out.put_syntax(',');
    write_rows(out, "medications", document.rows.medications);
    out.put_syntax(',');
    write_rows(out, "dose_log", document.rows.dose_log);
    out.put_syntax(',');
    write_rows(out, "recurring_items", document.rows.recurring_items);
    out.put_syntax(',');
    write_rows(out, "schedule_overrides", document.rows.schedule_overrides);
    out.put_syntax(',');
    write_rows(out, "lab_panels", document.rows.lab_panels);
    out.put_syntax(',');
    write_rows(out, "lab_tests", document.rows.lab_tests);
    out.put_syntax(",\"attachments\":");
    write_attachment_rows(out, decoded_files(document));
    out.put_syntax('}');
    return text;
}

template <typename Record>
bool ids_unique(const std::vector<Record>& rows) {
    std::unordered_set<std::string_view> ids;
    for (const Record& row : rows) {
        if (!ids.insert(row.id).second) {
            return false;
        }
    }
    return true;
}

template <typename Record>
bool members_known(const std::vector<Record>& rows, const std::unordered_set<std::string_view>& members) {
    for (const Record& row : rows) {
        if (!members.contains(row.member_id)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto document = read_backup_document(text);
    if (!document) {
        if (document.error().kind() != AppError::Kind::BadBackup || document.error().payload().empty()) {
            std::abort();
        }
        return 0;
    }
    const FamilyRows& rows = document->rows;
    std::unordered_set<std::string_view> members;
    for (const FamilyMember& member : rows.members) {
        members.insert(member.id);
    }
    std::unordered_set<std::string_view> plans;
    for (const Medication& plan : rows.medications) {
        plans.insert(plan.id);
    }
    bool doses_known = true;
    for (const DoseRecord& dose : rows.dose_log) {
        doses_known = doses_known && plans.contains(dose.medication_id);
    }
    if (document->format_version < 1 || document->format_version > kBackupFormatVersion ||
        !ids_unique(rows.members) || !ids_unique(rows.vital_signs) || !ids_unique(rows.medical_records) ||
        !ids_unique(rows.medications) || !ids_unique(rows.dose_log) || !ids_unique(rows.recurring_items) ||
        !ids_unique(rows.schedule_overrides) || !ids_unique(rows.lab_panels) || !ids_unique(rows.lab_tests) ||
        !members_known(rows.vital_signs, members) || !members_known(rows.medical_records, members) ||
        !members_known(rows.medications, members) || !doses_known ||
        !members_known(rows.recurring_items, members) || !members_known(rows.schedule_overrides, members) ||
        !members_known(rows.lab_panels, members)) {
        std::abort();
    }
    // The document read refers to the text for its files: the text is kept.
    const std::string rewritten = written(*document);
    const auto again = read_backup_document(rewritten);
    if (!again || again->format_version != document->format_version || again->rows.members != rows.members ||
        again->rows.vital_signs != rows.vital_signs || again->rows.medical_records != rows.medical_records ||
        again->rows.medications != rows.medications || again->rows.dose_log != rows.dose_log ||
        again->rows.recurring_items != rows.recurring_items ||
        again->rows.schedule_overrides != rows.schedule_overrides ||
        again->rows.lab_panels != rows.lab_panels || again->rows.lab_tests != rows.lab_tests ||
        decoded_files(*again) != decoded_files(*document)) {
        std::abort();
    }
    return 0;
}
