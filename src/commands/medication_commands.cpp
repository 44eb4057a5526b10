/*
 * Checks medicine-plan and dose requests before they reach the database, and passes plain reads
 * and deletes straight through. The two helpers turn an unknown member or plan into an argument
 * error that names the command and the field at fault. Dose recording and the dose log check the
 * form of their text arguments first, so a malformed request is refused before any database read.
 */
#include "commands/medication_commands.h"

#include <algorithm>

#include "models/dose_schedule.h"
#include "models/field_rules.h"

namespace kinfolio::commands {
namespace {

// Looks the id up by a scan of the full member list; a failed read is returned as its own error,
// not as an unknown member.
Result<void> require_member(AppState& state, std::string_view command, const std::string& member_id) {
    KF_TRY_ASSIGN(const auto members, state.database->get_all_members());
    if (std::ranges::find(members, member_id, &FamilyMember::id) == members.end()) {
        return fail(AppError::argument(command, "memberId", "家庭成员“" + member_id + "”不存在"));
    }
    return {};
}

Result<Medication> require_plan(AppState& state, std::string_view command, std::string_view key,
                                const std::string& id) {
    KF_TRY_ASSIGN(auto plan, state.database->get_medication(id));
    if (!plan) {
        return fail(AppError::argument(command, key, "用药计划“" + id + "”不存在"));
    }
    return std::move(*plan);
}

}  // namespace

Result<void> create_medication(AppState& state, const Medication& medication) {
    KF_TRY(require_member(state, "create_medication", medication.member_id));
    return state.database->create_medication(medication);
}

Result<void> update_medication(AppState& state, const Medication& medication) {
    // Only the plan's existence matters here, so the loaded plan is dropped.
    KF_TRY(require_plan(state, "update_medication", "medication", medication.id));
    return state.database->update_medication(medication);
}

Result<int64_t> delete_medication(AppState& state, const std::string& id) {
    return state.database->delete_medication(id);
}

Result<std::vector<Medication>> get_medications(AppState& state, const std::string& member_id) {
    return state.database->get_medications_by_member(member_id);
}

Result<void> record_dose(AppState& state, const std::string& medication_id, const std::string& scheduled_at,
                         const std::string& status) {
    constexpr std::string_view kCommand = "record_dose";
    if (const char* problem = rules::local_minute(scheduled_at)) {
        return fail(AppError::argument(kCommand, "scheduledAt", problem));
    }
    if (const char* problem = rules::refused_by(rules::kDoseStatuses, status)) {
        return fail(AppError::argument(kCommand, "status", problem));
    }
    KF_TRY_ASSIGN(const Medication plan, require_plan(state, kCommand, "medicationId", medication_id));
    // An as-needed plan has no timetable to match, so any well-formed minute is accepted for it.
    if (!plan.as_needed && !doses::is_scheduled_dose(plan, scheduled_at)) {
        return fail(AppError::argument(kCommand, "scheduledAt",
                                       "“" + plan.name + "”在" + scheduled_at + "没有安排服药"));
    }
    // One clock reading fills both stamps of the record, so they are equal.
    const std::string stamp = doses::utc_stamp(state.now());
    return state.database->save_dose(
        DoseRecord{dose_id(medication_id, scheduled_at), medication_id, scheduled_at, status, stamp, stamp});
}

Result<std::vector<DoseLogEntry>> get_dose_log(AppState& state, const std::string& member_id,
                                               const std::string& from, const std::string& to) {
    constexpr std::string_view kCommand = "get_dose_log";
    if (const char* problem = rules::calendar_date(from)) {
        return fail(AppError::argument(kCommand, "from", problem));
    }
    if (const char* problem = rules::calendar_date(to)) {
        return fail(AppError::argument(kCommand, "to", problem));
    }
    // Both texts have passed the date check, so comparing them as text orders them by date; equal
    // dates pass as a one-day range.
    if (to < from) {
        return fail(AppError::argument(kCommand, "to", "结束日期不能早于开始日期"));
    }
    // The difference leaves out one end day, hence >=: a difference of 3659 is 3660 days and
    // passes, while 3660 is 3661 days and is refused.
    if (doses::day_number(to) - doses::day_number(from) >= kLongestDoseLog) {
        return fail(
            AppError::argument(kCommand, "to", "查询范围最长 " + std::to_string(kLongestDoseLog) + " 天"));
    }
    KF_TRY_ASSIGN(const auto plans, state.database->get_medications_by_member(member_id));
    KF_TRY_ASSIGN(const auto records, state.database->get_doses_of_member(member_id));
    return doses::dose_log(plans, records, from, to, state.now());
}

}  // namespace kinfolio::commands
