/*
 * Summarises a parsed backup against the ids and owners stored here, without changing either. The
 * document's rows are counted as a whole, then each member gets an entry whose position is
 * remembered by id, so that the later passes over vitals, records, panels and files can add to the
 * right entry. A last pass looks the other way, from the rows stored here to the ids in the
 * backup, to tell what a replace would delete. The lookup tables hold views of strings in the two
 * inputs, so these must stay unchanged while the tables are in use.
 */
#include "backup/preview.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kinfolio {

namespace {

// Widens [first, last] to cover `date` (empty dates are not dates).
void cover(MemberPreview& member, const std::string& date) {
    if (date.empty()) {
        return;
    }
    // Dates are compared as text, which gives calendar order only for a fixed-width form with the
    // year first. The two tests are independent, so a member's first date sets both ends.
    if (member.first_date.empty() || date < member.first_date) {
        member.first_date = date;
    }
    if (member.last_date.empty() || date > member.last_date) {
        member.last_date = date;
    }
}

// Looks only at the ids that are keys of `stored`, not at their values; an id repeated in `rows`
// would count each time.
template <typename Record>
int64_t count_stored(const std::vector<Record>& rows,
                     const std::unordered_map<std::string, std::string>& stored) {
    int64_t count = 0;
    for (const Record& row : rows) {
        count += stored.contains(row.id) ? 1 : 0;
    }
    return count;
}

// The set holds views of the ids inside `rows`, so it must not outlive them.
template <typename Record>
std::unordered_set<std::string_view> ids_of(const std::vector<Record>& rows) {
    std::unordered_set<std::string_view> ids;
    ids.reserve(rows.size());
    for (const Record& row : rows) {
        ids.insert(row.id);
    }
    return ids;
}

// Per member stored here: its rows here, and those whose ids the backup lacks.
std::vector<ReplaceLoss> replace_losses(const FamilyRows& rows, const StoredOwners& here) {
    const auto members_kept = ids_of(rows.members);
    const auto vitals_kept = ids_of(rows.vital_signs);
    const auto records_kept = ids_of(rows.medical_records);
    const auto panels_kept = ids_of(rows.lab_panels);
    std::vector<ReplaceLoss> losses;
    losses.reserve(here.members.size());
    std::unordered_map<std::string_view, std::size_t> position_of;
    for (const StoredOwners::Member& member : here.members) {
        // The position is taken before the push, so it is the index the new entry gets.
        position_of.emplace(member.id, losses.size());
        losses.push_back(
            {.id = member.id, .name = member.name, .in_backup = members_kept.contains(member.id)});
    }
    // Member pointers let one loop serve the three kinds of row. Ids are matched whatever member
    // the backup gives them to: a row the backup assigns to someone else still counts as kept.
    const auto tally = [&](const std::vector<StoredOwners::Row>& owned,
                           const std::unordered_set<std::string_view>& kept, int64_t ReplaceLoss::*count,
                           int64_t ReplaceLoss::*removed) {
        for (const StoredOwners::Row& row : owned) {
            const auto position = position_of.find(row.member_id);
            if (position == position_of.end()) {
                continue;  // the foreign keys make every row's member a stored one
            }
            ReplaceLoss& loss = losses[position->second];
            // The parentheses are needed: ++ binds tighter than .* does.
            ++(loss.*count);
            // With 5 vitals stored for a member and 3 of their ids in the backup, the count ends
            // at 5 and the removed at 2.
            loss.*removed += kept.contains(row.id) ? 0 : 1;
        }
    };
    tally(here.vital_signs, vitals_kept, &ReplaceLoss::vital_count, &ReplaceLoss::vitals_removed);
    tally(here.medical_records, records_kept, &ReplaceLoss::record_count, &ReplaceLoss::records_removed);
    tally(here.lab_panels, panels_kept, &ReplaceLoss::lab_panel_count, &ReplaceLoss::lab_panels_removed);
    return losses;
}

}  // namespace

BackupPreview preview_of(const BackupDocument& document, const StoredView& here, bool encrypted) {
    const StoredStamps& stored = here.stamps;
    const FamilyRows& rows = document.rows;
    BackupPreview preview;
    preview.format_version = document.format_version;
    preview.encrypted = encrypted;
    preview.member_count = static_cast<int64_t>(rows.members.size());
    preview.vital_count = static_cast<int64_t>(rows.vital_signs.size());
    preview.record_count = static_cast<int64_t>(rows.medical_records.size());
    preview.medication_count = static_cast<int64_t>(rows.medications.size());
    preview.dose_count = static_cast<int64_t>(rows.dose_log.size());
    preview.recurring_item_count = static_cast<int64_t>(rows.recurring_items.size());
    preview.schedule_override_count = static_cast<int64_t>(rows.schedule_overrides.size());
    preview.lab_panel_count = static_cast<int64_t>(rows.lab_panels.size());
    preview.lab_test_count = static_cast<int64_t>(rows.lab_tests.size());
    for (const AddedLabTest& test : rows.lab_tests) {
        // Tests are matched by name, where the other kinds go by id, and they are left out of
        // existing_ids below.
        preview.lab_tests_not_here += stored.lab_tests.contains(test.name) ? 0 : 1;
    }
    preview.existing_ids =
        count_stored(rows.members, stored.members) + count_stored(rows.vital_signs, stored.vital_signs) +
        count_stored(rows.medical_records, stored.medical_records) +
        count_stored(rows.medications, stored.medications) + count_stored(rows.dose_log, stored.dose_log) +
        count_stored(rows.recurring_items, stored.recurring_items) +
        count_stored(rows.schedule_overrides, stored.schedule_overrides) +
        count_stored(rows.lab_panels, stored.lab_panels);

    // An index into rows.members is also one into preview.members, since the loop adds one entry
    // per member in the same order.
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
        shown.exists = stored.members.contains(member.id);
        defaults += member.is_default ? 1 : 0;
    }
    // Every row's member is in the document (the reader checked it).
    for (const VitalSign& vital : rows.vital_signs) {
        // at() throws std::out_of_range for an unknown member, so the document must have had its
        // references checked before it comes here.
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
    for (const LabPanel& panel : rows.lab_panels) {
        MemberPreview& member = preview.members[position_of.at(panel.member_id)];
        ++member.lab_panel_count;
        member.lab_panels_not_here += stored.lab_panels.contains(panel.id) ? 0 : 1;
        cover(member, panel.date);
    }
    // A file is counted with the member of its record or lab panel (both in
    // the document: the reader checked it).
    std::unordered_map<std::string_view, std::string_view> record_member;
    std::unordered_map<std::string_view, std::string_view> panel_member;
    // Without files nobody asks for an owner, so the two tables are left empty. They are separate
    // because a record and a panel may share an id: the reader checks for repeats only within one
    // array.
    if (!document.files.empty()) {
        for (const MedicalRecord& record : rows.medical_records) {
            record_member.emplace(record.id, record.member_id);
        }
        for (const LabPanel& panel : rows.lab_panels) {
            panel_member.emplace(panel.id, panel.member_id);
        }
    }
    preview.attachment_count = static_cast<int64_t>(document.files.size());
    for (const BackupFile& file : document.files) {
        const auto& owners = file.info.owner_kind == kLabPanelOwner ? panel_member : record_member;
        // A file whose owner is not found still counts in the total but under no member. The at()
        // below cannot throw, as the loops above have already looked up the member of each record
        // and panel.
        if (const auto owner = owners.find(file.info.owner_id); owner != owners.end()) {
            ++preview.members[position_of.at(owner->second)].attachment_count;
        }
    }

    if (rows.members.empty()) {
        preview.problems.emplace_back("备份中没有任何成员：以“替换”方式恢复会清空现有的全部成员和记录");
    }
    // No default member at all is not noted. This problem and the one above exclude each other,
    // since two defaults need two members.
    if (defaults > 1) {
        preview.problems.push_back("备份中有 " + std::to_string(defaults) + " 位成员都标为默认成员");
    }
    preview.replace_removes = replace_losses(rows, here.owners);
    return preview;
}

}  // namespace kinfolio
