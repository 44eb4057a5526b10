#pragma once

#include "commands/app_state.h"
#include "models/record_fields.h"

namespace kinfolio::commands {

// What Settings shows of the reminders outside the database: whether the
// background mode starts at login (the user's autostart entry) and whether
// the session has a notification service to show them.
struct ReminderStatus {
    bool starts_at_login = false;
    bool notification_service = false;

    bool operator==(const ReminderStatus&) const = default;
};

Result<ReminderStatus> get_reminder_status(AppState& state);

// Writes or removes the user's autostart entry (see
// reminders::set_starts_at_login); answers the status afterwards. A file
// that cannot be written is refused with its name.
Result<ReminderStatus> set_background_reminders(AppState& state, bool enabled);

}  // namespace kinfolio::commands

namespace kinfolio {

template <>
struct Description<commands::ReminderStatus> {
    static constexpr std::string_view name = "ReminderStatus";
    static constexpr auto fields =
        std::make_tuple(field("starts_at_login", &commands::ReminderStatus::starts_at_login),
                        field("notification_service", &commands::ReminderStatus::notification_service));
};

}  // namespace kinfolio
