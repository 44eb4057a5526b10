#include "commands/restore_commands.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "crypto/backup_envelope.h"

namespace kinfolio::commands {

namespace {

// Widens [first, last] to cover `date` (empty dates are not dates).
void cover(MemberPreview& member, const std::string& date) {
    if (date.empty()) {
        return;
    }
    if (member.first_date.empty() || date < member.first_date) {
        member.first_date = date;
    }
    if (member.last_date.empty() || date > member.last_date) {
        member.last_date = date;
    }
}

// The backup text made plain: the decrypted document of an envelope, or
// nothing when the text is plain already.
Result<std::optional<std::string>> open_envelope(std::string_view backup_text,
                                                 std::optional<std::string_view> password) {
    return crypto::backup_envelope::open(backup_text, password, kBackupSizeLimit);
}

int64_t count_true(const std::vector<bool>& flags) {
    return static_cast<int64_t>(std::count(flags.begin(), flags.end(), true));
}

}  // namespace

Result<BackupPreview> preview_backup(AppState& state, std::string_view backup_text,
                                     std::optional<std::string_view> password) {
    KF_TRY_ASSIGN(const std::optional<std::string> decrypted, open_envelope(backup_text, password));
    KF_TRY_ASSIGN(const BackupDocument document, read_backup_document(decrypted ? *decrypted : backup_text));
    const BackupRows& rows = document.rows;
    KF_TRY_ASSIGN(const Database::StoredIds stored, state.database->find_stored_ids(rows));

    BackupPreview preview;
    preview.format_version = document.format_version;
    preview.encrypted = decrypted.has_value();
    preview.member_count = static_cast<int64_t>(rows.members.size());
    preview.vital_count = static_cast<int64_t>(rows.vital_signs.size());
    preview.record_count = static_cast<int64_t>(rows.medical_records.size());
    preview.existing_ids =
        count_true(stored.members) + count_true(stored.vital_signs) + count_true(stored.medical_records);

    std::unordered_map<std::string_view, std::size_t> position_of;
    position_of.reserve(rows.members.size());
    preview.members.reserve(rows.members.size());
    int64_t defaults = 0;
    for (std::size_t index = 0; index < rows.members.size(); ++index) {
        const FamilyMember& member = rows.members[index];
        position_of.emplace(member.id, index);
        MemberPreview& shown = preview.members.emplace_back();
        shown.id = member.id;
        shown.name = member.name;
        shown.exists = stored.members[index];
        defaults += member.is_default ? 1 : 0;
    }
    // Every row's member is in the document (the reader checked it).
    for (const VitalSign& vital : rows.vital_signs) {
        MemberPreview& member = preview.members[position_of.at(vital.member_id)];
        ++member.vital_count;
        cover(member, vital.date);
    }
    for (const MedicalRecord& record : rows.medical_records) {
        MemberPreview& member = preview.members[position_of.at(record.member_id)];
        ++member.record_count;
        cover(member, record.date);
    }

    if (rows.members.empty()) {
        preview.problems.emplace_back("备份中没有任何成员：以“替换”方式恢复会清空现有的全部成员和记录");
    }
    if (defaults > 1) {
        preview.problems.push_back("备份中有 " + std::to_string(defaults) + " 位成员都标为默认成员");
    }
    return preview;
}

Result<RestoreSummary> restore_backup(AppState& state, std::string_view backup_text, RestoreMode mode,
                                      std::optional<std::string_view> password) {
    BackupDocument document;
    {
        KF_TRY_ASSIGN(const std::optional<std::string> decrypted, open_envelope(backup_text, password));
        KF_TRY_ASSIGN(document, read_backup_document(decrypted ? *decrypted : backup_text));
    }  // the decrypted text is dropped before the rows are written
    KF_TRY_ASSIGN(const SafetyCopy copy,
                  state.safety_copies.take(*state.database, SafetyCopyReason::Restore));
    KF_TRY_ASSIGN(const RestoreOutcome outcome, state.database->restore(document.rows, mode));
    return RestoreSummary{
        .mode = mode == RestoreMode::Replace ? "replace" : "merge",
        .safety_copy = copy.file_name,
        .members = outcome.members,
        .vital_signs = outcome.vital_signs,
        .medical_records = outcome.medical_records,
    };
}

}  // namespace kinfolio::commands
