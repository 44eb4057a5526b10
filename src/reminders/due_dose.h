#pragma once

#include <chrono>
#include <string>

namespace kinfolio::reminders {

using Clock = std::chrono::system_clock;

// One scheduled, unrecorded dose of a plan with reminders on, as a reminder
// needs it: which dose (plan and local wall-clock minute), when it is due
// (that minute as an instant in the current time zone) and what to say.
struct DueDose {
    std::string medication_id;
    std::string scheduled_at;  // local "YYYY-MM-DDTHH:MM"
    Clock::time_point due;
    std::string member_name;
    std::string medicine_name;
    std::string dose;  // e.g. "5 mg"; may be empty

    // The dose's identity: one plan, one scheduled minute.
    std::string key() const { return medication_id + "@" + scheduled_at; }
};

}  // namespace kinfolio::reminders
