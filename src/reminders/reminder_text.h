#pragma once

#include <string>
#include <vector>

#include "reminders/due_dose.h"

namespace kinfolio::reminders {

// A desktop notification's words, before any platform sees them.
struct NotificationText {
    std::string summary;
    std::string body;
    // Pairs of (action key, label), in the order shown.
    std::vector<std::pair<std::string, std::string>> actions;
};

// The action keys of a dose reminder.
inline constexpr const char* kActionTaken = "taken";
inline constexpr const char* kActionSnooze = "snooze";
inline constexpr const char* kActionSkip = "skip";

// The reminder of one dose, with the actions 已服用 / 稍后 10 分钟 / 跳过.
// The summary is "<member> 的用药时间到了"; with `show_medicine_names` the
// body names the medicine, its dose and the time, without it the body is
// empty, so nothing on the screen says which medicine.
NotificationText dose_reminder(const DueDose& dose, bool show_medicine_names);

// One notice for the doses whose time passed unseen (during sleep or a
// clock change), one line each ("08:00 李国强 硝苯地平 5 mg", the medicine
// left out without `show_medicine_names`); no actions.
NotificationText missed_doses(const std::vector<DueDose>& doses, bool show_medicine_names);

}  // namespace kinfolio::reminders
