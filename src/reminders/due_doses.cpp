/*
 * Lists the doses that reminders can be shown for and stores the answer to one of them. due_doses
 * goes through members, plans, days and times and leaves out what is already recorded;
 * record_reminded_dose saves its record under the same dose_id, which is why an answered dose is
 * missing from the next list.
 */
#include "reminders/due_doses.h"

#include <algorithm>
#include <set>

#include "models/dose_schedule.h"

namespace kinfolio::reminders {

Result<std::vector<DueDose>> due_doses(const Database& database, Clock::time_point now) {
    const int64_t today = doses::day_number(doses::local_date(now));
    std::vector<DueDose> due;
    KF_TRY_ASSIGN(const std::vector<FamilyMember> members, database.get_all_members());
    for (const FamilyMember& member : members) {
        KF_TRY_ASSIGN(const std::vector<Medication> plans, database.get_medications_by_member(member.id));
        KF_TRY_ASSIGN(const std::vector<DoseRecord> records, database.get_doses_of_member(member.id));
        std::set<std::string> recorded;
        for (const DoseRecord& record : records)
            recorded.insert(record.id);
        for (const Medication& plan : plans) {
            if (!plan.reminders || plan.as_needed)
                continue;
            // Three local dates: around midnight, last evening's doses are still listed and early
            // ones of the next day already are.
            for (int64_t day = today - 1; day <= today + 1; ++day) {
                if (!doses::scheduled_on(plan, day))
                    continue;
                for (const std::string& time : plan.times) {
                    const std::string minute = doses::date_of_day(day) + "T" + time;
                    // Any record takes the dose off the list, whatever its status.
                    if (recorded.contains(dose_id(plan.id, minute)))
                        continue;
                    due.push_back(DueDose{.medication_id = plan.id,
                                          .scheduled_at = minute,
                                          .due = doses::instant_of(minute),
                                          .member_name = member.name,
                                          .medicine_name = plan.name,
                                          .dose = plan.dose});
                }
            }
        }
    }
    // Stable, so doses due at the same instant keep the order of members and plans.
    std::ranges::stable_sort(due, {}, &DueDose::due);
    return due;
}

Result<void> record_reminded_dose(Database& database, const DueDose& dose, std::string_view status,
                                  Clock::time_point now) {
    // The DueDose is a snapshot from when the list was made, so the plan is read again before
    // anything is saved.
    KF_TRY_ASSIGN(const std::optional<Medication> plan, database.get_medication(dose.medication_id));
    if (!plan)
        return fail(AppError::invalid_data("提醒的用药计划已不存在"));
    if (!doses::is_scheduled_dose(*plan, dose.scheduled_at))
        return fail(AppError::invalid_data("“" + plan->name + "”在" + dose.scheduled_at + "没有安排服药"));
    const std::string stamp = doses::utc_stamp(now);
    return database.save_dose(DoseRecord{dose_id(dose.medication_id, dose.scheduled_at), dose.medication_id,
                                         dose.scheduled_at, std::string(status), stamp, stamp});
}

}  // namespace kinfolio::reminders
