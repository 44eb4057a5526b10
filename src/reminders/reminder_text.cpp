/*
 * Turns due doses into notification wording, either one reminder with its action buttons or one
 * notice gathering several missed doses; both go through the same two helpers for time and
 * medicine, and nothing is kept between calls.
 */
#include "reminders/reminder_text.h"

namespace kinfolio::reminders {
namespace {

// "HH:MM" of a local "YYYY-MM-DDTHH:MM".
std::string clock_time(const std::string& scheduled_at) {
    const auto separator = scheduled_at.find('T');
    // "2027-01-09T08:00" gives "08:00"; text without a 'T' comes back whole.
    return separator == std::string::npos ? scheduled_at : scheduled_at.substr(separator + 1);
}

std::string medicine(const DueDose& dose) {
    // With an empty dose the name stands alone, so no trailing space is left.
    return dose.dose.empty() ? dose.medicine_name : dose.medicine_name + " " + dose.dose;
}

}  // namespace

NotificationText dose_reminder(const DueDose& dose, bool show_medicine_names) {
    NotificationText text;
    text.summary = dose.member_name + " 的用药时间到了";
    if (show_medicine_names)
        text.body = medicine(dose) + "（" + clock_time(dose.scheduled_at) + "）";
    text.actions = {{kActionTaken, "已服用"}, {kActionSnooze, "稍后 10 分钟"}, {kActionSkip, "跳过"}};
    return text;
}

NotificationText missed_doses(const std::vector<DueDose>& doses, bool show_medicine_names) {
    NotificationText text;
    text.summary = doses.size() == 1 ? "有 1 次用药错过了提醒"
                                     : "有 " + std::to_string(doses.size()) + " 次用药错过了提醒";
    for (const DueDose& dose : doses) {
        // The break goes before every line but the first, so the body never ends in an empty line.
        if (!text.body.empty())
            text.body += "\n";
        text.body += clock_time(dose.scheduled_at) + " " + dose.member_name;
        if (show_medicine_names)
            text.body += " " + medicine(dose);
    }
    return text;
}

}  // namespace kinfolio::reminders
