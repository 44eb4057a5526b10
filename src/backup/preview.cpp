/*
 * Summarises a parsed backup, in total and per member, and counts how many of its rows are already
 * stored. The members are listed and indexed by id first; measurements and records are then walked
 * once each, and each row is added to its member's entry through that index. Neither input is
 * changed.
 */
#include "backup/preview.h"

#include <string_view>
#include <unordered_map>

namespace kinfolio {

namespace {

// Widens [first, last] to cover `date` (empty dates are not dates).
void cover(MemberPreview& member, const std::string& date) {
    if (date.empty()) {
        return;
    }
    // An empty bound means no date so far. Dates compare as text, which matches calendar order
    // only when they are written year first with fixed widths: "2024-03-09" sorts before
    // "2024-11-02".
    if (member.first_date.empty() || date < member.first_date) {
        member.first_date = date;
    }
    if (member.last_date.empty() || date > member.last_date) {
        member.last_date = date;
    }
}

// Goes by id alone: a row stored with different contents counts as well.
template <typename Record>
int64_t count_stored(const std::vector<Record>& rows,
                     const std::unordered_map<std::string, std::string>& stored) {
    int64_t count = 0;
    for (const Record& row : rows) {
        count += stored.contains(row.id) ? 1 : 0;
    }
    return count;
}

}  // namespace

BackupPreview preview_of(const BackupDocument& document, const StoredStamps& stored, bool encrypted) {
    const FamilyRows& rows = document.rows;
    BackupPreview preview;
    preview.format_version = document.format_version;
    preview.encrypted = encrypted;
    preview.member_count = static_cast<int64_t>(rows.members.size());
    preview.vital_count = static_cast<int64_t>(rows.vital_signs.size());
    preview.record_count = static_cast<int64_t>(rows.medical_records.size());
    preview.existing_ids = count_stored(rows.members, stored.members) +
                           count_stored(rows.vital_signs, stored.vital_signs) +
                           count_stored(rows.medical_records, stored.medical_records);

    // The keys are views of the ids in `document`, which outlives this map.
    std::unordered_map<std::string_view, std::size_t> position_of;
    position_of.reserve(rows.members.size());
    preview.members.reserve(rows.members.size());
    int64_t defaults = 0;
    for (std::size_t index = 0; index < rows.members.size(); ++index) {
        const FamilyMember& member = rows.members[index];
        // preview.members grows in step with rows.members, so one index serves both.
        position_of.emplace(member.id, index);
        MemberPreview& shown = preview.members.emplace_back();
        shown.id = member.id;
        shown.name = member.name;
        shown.exists = stored.members.contains(member.id);
        defaults += member.is_default ? 1 : 0;
    }
    // Every row's member is in the document (the reader checked it).
    for (const VitalSign& vital : rows.vital_signs) {
        // `at` throws for an id that is not listed, so a document from another source must keep
        // this rule too.
        MemberPreview& member = preview.members[position_of.at(vital.member_id)];
        ++member.vital_count;
        member.vitals_not_here += stored.vital_signs.contains(vital.id) ? 0 : 1;
        cover(member, vital.date);
    }
    for (const MedicalRecord& record : rows.medical_records) {
        MemberPreview& member = preview.members[position_of.at(record.member_id)];
        ++member.record_count;
        member.records_not_here += stored.medical_records.contains(record.id) ? 0 : 1;
        cover(member, record.date);
    }

    if (rows.members.empty()) {
        preview.problems.emplace_back("备份中没有任何成员：以“替换”方式恢复会清空现有的全部成员和记录");
    }
    // A backup without a default member gets no note.
    if (defaults > 1) {
        preview.problems.push_back("备份中有 " + std::to_string(defaults) + " 位成员都标为默认成员");
    }
    return preview;
}

}  // namespace kinfolio
