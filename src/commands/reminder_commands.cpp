/*
 * Reads and switches the login autostart entry, answering with a freshly read status after a
 * change instead of echoing the request.
 */
#include "commands/reminder_commands.h"

namespace kinfolio::commands {

Result<ReminderStatus> get_reminder_status(AppState& state) {
    // An unset notification_service callback counts as no service and is not called.
    return ReminderStatus{
        .starts_at_login = reminders::starts_at_login(state.autostart),
        .notification_service = state.notification_service && state.notification_service(),
    };
}

Result<ReminderStatus> set_background_reminders(AppState& state, bool enabled) {
    if (auto set = reminders::set_starts_at_login(state.autostart, enabled); !set)
        return fail(AppError::desktop(set.error()));
    return get_reminder_status(state);
}

}  // namespace kinfolio::commands
