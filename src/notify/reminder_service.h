#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

#include "notify/notification_client.h"
#include "reminders/due_dose.h"
#include "reminders/scheduler.h"

namespace kinfolio::notify {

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
};

// Shows the reminders on the desktop: checks the doses when the scheduler
// says (at each dose time, at least every 30 seconds, so a clock change or
// a wake-up is seen), shows one notification per dose with 已服用 / 稍后 10
// 分钟 / 跳过 and one notice for doses missed meanwhile, and carries out an
// action on a notification it showed. Runs on the thread-default main
// context and lives until the process ends.
class ReminderService {
public:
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
    void wait_until(reminders::Clock::time_point next);
    void show(const reminders::DueDose& dose, bool show_names);
    void on_action(uint32_t id, const std::string& action);

    ReminderSources sources_;
    reminders::Scheduler scheduler_;
    NotificationClient client_;
    std::map<uint32_t, reminders::DueDose> shown_;
    std::vector<reminders::DueDose> doses_;
    std::string last_read_error_;
    guint timer_ = 0;
    bool running_ = false;
    bool started_ = false;
    // Counts pauses, so that a notification sent before one is withdrawn
    // when its id arrives after it.
    uint64_t generation_ = 0;
};

}  // namespace kinfolio::notify
