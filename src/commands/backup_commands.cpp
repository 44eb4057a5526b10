#include "commands/backup_commands.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "commands/huge_pages.h"
#include "commands/json_text.h"

namespace kinfolio::commands {
namespace {

AppError writer_failure() { return AppError::encoding("备份无法写出: 保存的文本不是有效的 UTF-8"); }

// Writes one array holding every member's list (vital signs or records), in
// member order, reading each member's list when its turn comes.
template <typename Record>
Result<void> write_member_lists(
    json_text::Output& out, const std::vector<FamilyMember>& members,
    const std::function<Result<std::vector<Record>>(const std::string&)>& list) {
    out.put_syntax('[');
    bool first = true;
    for (const FamilyMember& member : members) {
        KF_TRY_ASSIGN(const auto records, list(member.id));
        if (!json_text::write_elements(out, std::span<const Record>(records), json_text::Layout::Backup, 1,
                                       first)) {
            return fail(writer_failure());
        }
    }
    json_text::close_array(out, json_text::Layout::Backup, 1, first);
    return {};
}

// Writes the document into `out`; on failure `out` holds a partial document
// that the caller discards.
Result<void> write_backup(AppState& state, json_text::Output& out) {
    Database& database = *state.database;

    KF_TRY_ASSIGN(const auto members, database.get_all_members());
    // The sections are written in the document's key order, each member's
    // list read when its turn comes, so that only one member's rows are held
    // in memory at a time. Commands run one at a time, so nothing changes
    // between the reads.
    out.put("{\n  \"medical_records\": ");
    KF_TRY(write_member_lists<MedicalRecord>(
        out, members, [&](const std::string& id) { return database.get_records_by_member(id, ""); }));
    out.put(",\n  \"members\": ");
    if (!json_text::write_array(out, std::span<const FamilyMember>(members), json_text::Layout::Backup, 1)) {
        return fail(writer_failure());
    }
    out.put(",\n  \"vital_signs\": ");
    KF_TRY(write_member_lists<VitalSign>(
        out, members, [&](const std::string& id) { return database.get_vitals_by_member(id); }));
    out.put("\n}");
    return {};
}

}  // namespace

Result<JsonText> export_data(AppState& state) {
    std::string text = "\"";
    // The text runs to a little more than the stored data; reserving twice
    // that (address space only, until written) spares the copies of a
    // growing string.
    text.reserve(static_cast<std::size_t>(std::max<int64_t>(state.database->stored_bytes(), 0)) * 2 + 4096);
    advise_huge_pages(text.data(), text.capacity());
    json_text::Output out(text, json_text::Output::Mode::InsideString);
    KF_TRY(write_backup(state, out));
    text += '"';
    return JsonText{std::move(text)};
}

Result<void> wipe_all_data(AppState& state) {
    KF_TRY(state.database->wipe_all());
    state.lock_state.lock();
    return {};
}

}  // namespace kinfolio::commands
