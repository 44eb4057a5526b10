/*
 * Drives reminders from a chain of one-shot timers: check() reads the doses, lets the scheduler
 * turn them into events, shows those, and wait_until() books the next check. timer_ holds the one
 * pending source or 0, and whoever checks early removes that source first. A dose's notification
 * enters shown_ only when its id arrives, and leaves it on an action, a close or a pause, so
 * shown_ decides which actions are answered.
 */
#include "notify/reminder_service.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "reminders/due_reminders.h"
#include "reminders/reminder_text.h"

namespace kinfolio::notify {
namespace {

using reminders::Clock;

}  // namespace

// The callbacks capture this and reach shown_, which is declared after client_ and so constructed
// later. That works because the client runs them from the main context, not during construction.
ReminderService::ReminderService(GDBusConnection* bus, ReminderSources sources)
    : sources_(std::move(sources)),
      scheduler_(Clock::now()),
      client_(
          bus, [this](uint32_t id, const std::string& action) { on_action(id, action); },
          [this](uint32_t id) { shown_.erase(id); }) {}

void ReminderService::start() {
    if (running_)
        return;
    running_ = true;
    started_ = true;
    check();
}

void ReminderService::pause() {
    if (!running_)
        return;
    running_ = false;
    ++generation_;
    if (timer_ != 0) {
        // Left in place, this source would fire after a quick resume() and start a second chain of
        // checks beside the new one.
        g_source_remove(timer_);
        timer_ = 0;
    }
    for (const auto& [id, dose] : shown_)
        client_.close(id);
    shown_.clear();
}

void ReminderService::resume() {
    if (running_)
        return;
    // A first resume() leaves the scheduler at its construction time; a later one moves it to now.
    if (started_)
        scheduler_.restart(Clock::now());
    // Makes the check in start() read the due list at once, even if it was last read a minute ago.
    due_read_.reset();
    start();
}

void ReminderService::check() {
    // When the timer itself led here, its source ends with this call, so the id must not be kept
    // for a later g_source_remove().
    timer_ = 0;
    if (!running_)
        return;
    const Clock::time_point now = Clock::now();
    auto doses = sources_.doses(now);
    if (!doses) {
        // Said once per different failure, not every 30 seconds.
        if (doses.error() != last_read_error_)
            std::fprintf(stderr, "无法读取用药计划: %s\n", doses.error().c_str());
        last_read_error_ = doses.error();
        // The scheduler then sees an empty list, and the next check is still booked below, which
        // retries the read.
        doses_.clear();
    } else {
        // Forgetting the text lets the same failure be printed again if it returns after a good
        // read.
        last_read_error_.clear();
        doses_ = std::move(*doses);
    }
    const std::vector<reminders::Event> events = scheduler_.check(now, doses_);
    if (!events.empty()) {
        const bool show_names = sources_.show_medicine_names();
        std::vector<reminders::DueDose> missed;
        for (const reminders::Event& event : events) {
            if (event.kind == reminders::EventKind::Notify)
                show(event.dose, show_names);
            else
                missed.push_back(event.dose);
        }
        if (!missed.empty())
            client_.notify(reminders::missed_doses(missed, show_names), [](auto) {});
    }
    // Read at most every kDueReadEvery (and again when the clock went back).
    if (sources_.due_reminders && (!due_read_ || now - *due_read_ >= kDueReadEvery || now < *due_read_)) {
        // Set before reading, so a failed reading also waits its turn: after one at 10:00, a check
        // at 10:04 skips the list and one at 10:05 reads it.
        due_read_ = now;
        check_due(now);
    }
    wait_until(scheduler_.next_check(now, doses_));
}

void ReminderService::check_due(Clock::time_point now) {
    const auto failed = [this](const std::string& what) {
        // Said once per different failure, not at every reading.
        if (what != last_due_error_)
            std::fprintf(stderr, "%s\n", what.c_str());
        last_due_error_ = what;
    };
    auto pending = sources_.due_reminders(now);
    if (!pending) {
        failed("无法读取待办事项: " + pending.error());
        return;
    }
    if (pending->reminders.empty()) {
        last_due_error_.clear();
        return;
    }
    // Remembering comes first, so a process that ends between the two steps loses a notification
    // rather than repeating it at the next start.
    if (const auto remembered = sources_.remember_due_reminders(pending->reminders); !remembered) {
        failed("未能记下待办提醒，稍后再试: " + remembered.error());
        return;
    }
    last_due_error_.clear();
    client_.notify(
        reminders::due_reminder_text(pending->reminders, pending->today, sources_.show_medicine_names()),
        [](auto) {});
}

void ReminderService::wait_until(Clock::time_point next) {
    // A time 1200 ms ahead gives about 1250 ms; one already past is raised to 0 and gives 50 ms,
    // so the next check still goes through the main loop.
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    // A little after the dose time, so the check finds it due.
    const guint milliseconds = static_cast<guint>(std::max<int64_t>(delay.count(), 0)) + 50;
    timer_ = g_timeout_add(
        milliseconds,
        [](gpointer data) {
            static_cast<ReminderService*>(data)->check();
            return G_SOURCE_REMOVE;
        },
        this);
}

void ReminderService::show(const reminders::DueDose& dose, bool show_names) {
    const uint64_t generation = generation_;
    client_.notify(reminders::dose_reminder(dose, show_names),
                   [this, dose, generation](std::expected<uint32_t, std::string> sent) {
                       if (!sent)
                           return;  // the client has said so on standard error
                       // A dose sent in generation 0 whose id arrives after a pause and resume
                       // finds generation 1, so it is closed even though the service runs again.
                       if (generation != generation_) {
                           client_.close(*sent);
                           return;
                       }
                       shown_[*sent] = dose;
                   });
}

void ReminderService::on_action(uint32_t id, const std::string& action) {
    const auto found = shown_.find(id);
    if (found == shown_.end())
        return;  // another client's notification, or one withdrawn
    // Copied because erasing the entry destroys the dose it holds. Erasing before acting means a
    // second action with the same id is ignored.
    const reminders::DueDose dose = found->second;
    shown_.erase(found);
    if (action == reminders::kActionSnooze) {
        scheduler_.snooze(dose, Clock::now());
    } else if (action == reminders::kActionTaken || action == reminders::kActionSkip) {
        const auto recorded = sources_.record(dose, action == reminders::kActionTaken ? "taken" : "skipped");
        if (!recorded) {
            std::fprintf(stderr, "未能记录用药 %s: %s\n", dose.key().c_str(), recorded.error().c_str());
            client_.notify({.summary = "未能记录用药", .body = recorded.error(), .actions = {}}, [](auto) {});
        }
    } else {
        return;  // "default" (a click on the notification itself) changes nothing
    }
    if (running_) {
        // check() books a new timer and overwrites timer_, so the old source has to go first or
        // both would keep rescheduling.
        if (timer_ != 0)
            g_source_remove(timer_);
        timer_ = 0;
        check();
    }
}

}  // namespace kinfolio::notify
