#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

#include "notify/notification_client.h"
#include "reminders/due_dose.h"
#include "reminders/due_reminders.h"
#include "reminders/scheduler.h"

namespace kinfolio::notify {

// The due reminders pending on `today`.
struct PendingDueReminders {
    calendar::Date today;
    std::vector<reminders::DueReminder> reminders;
};

// What the reminders read and write, given by the process that runs them
// (the window from its own database connection, the background mode from
// a read-only one and a short write under the instance lock).
struct ReminderSources {
    // The unrecorded doses with reminders on due around `now`.
    std::function<std::expected<std::vector<reminders::DueDose>, std::string>(
        reminders::Clock::time_point now)>
        doses;
    // Whether notifications may name the medicine.
    std::function<bool()> show_medicine_names;
    // Records a dose "taken" or "skipped" (a notification's action).
    std::function<std::expected<void, std::string>(const reminders::DueDose& dose, std::string_view status)>
        record;
    // The due list's reminders not yet shown, on the local date of the
    // process's clock (left empty: the process reminds of doses only).
    std::function<std::expected<PendingDueReminders, std::string>(reminders::Clock::time_point now)>
        due_reminders;
    // Remembers due reminders as shown, before they are shown; a failure
    // shows nothing (they stay pending and are tried again).
    std::function<std::expected<void, std::string>(const std::vector<reminders::DueReminder>& shown)>
        remember_due_reminders;
};

// Shows the reminders on the desktop: checks the doses when the scheduler
// says (at each dose time, at least every 30 seconds, so a clock change or
// a wake-up is seen), shows one notification per dose with 已服用 / 稍后 10
// 分钟 / 跳过 and one notice for doses missed meanwhile, and carries out an
// action on a notification it showed. The due list is read at the first
// check and then at most every kDueReadEvery: its pending reminders are
// remembered, then shown in one notification. Runs on the thread-default main
// context and lives until the process ends.
class ReminderService {
public:
    // The longest time between two readings of the due list.
    static constexpr std::chrono::minutes kDueReadEvery{5};

    ReminderService(GDBusConnection* bus, ReminderSources sources);

    // Starts checking (the first check at once).
    void start();
    // Another process owns reminders now: withdraws the notifications this
    // one shows and stops checking until resume().
    void pause();
    // Checks again from now on; doses due while paused are not reported.
    // The first resume() is a start().
    void resume();

private:
    void check();
    void check_due(reminders::Clock::time_point now);
    void wait_until(reminders::Clock::time_point next);
    void show(const reminders::DueDose& dose, bool show_names);
    void on_action(uint32_t id, const std::string& action);

    ReminderSources sources_;
    reminders::Scheduler scheduler_;
    NotificationClient client_;
    std::map<uint32_t, reminders::DueDose> shown_;
    std::vector<reminders::DueDose> doses_;
    std::string last_read_error_;
    std::string last_due_error_;
    std::optional<reminders::Clock::time_point> due_read_;
    guint timer_ = 0;
    bool running_ = false;
    bool started_ = false;
    // Counts pauses, so that a notification sent before one is withdrawn
    // when its id arrives after it.
    uint64_t generation_ = 0;
};

}  // namespace kinfolio::notify
