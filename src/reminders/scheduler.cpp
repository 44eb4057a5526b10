#include "reminders/scheduler.h"

#include <algorithm>
#include <set>
#include <utility>

namespace kinfolio::reminders {
namespace {

// Reported doses are remembered this long after their time; the sources
// give doses of a day or two around now, so an older one never comes back.
constexpr std::chrono::hours kRemembered{72};

EventKind kind_at(Clock::time_point now, Clock::time_point time) {
    return now - time <= Scheduler::kOnTime ? EventKind::Notify : EventKind::Missed;
}

}  // namespace

Scheduler::Scheduler(Clock::time_point start) : checked_until_(start - kOnTime) {}

std::vector<Event> Scheduler::check(Clock::time_point now, const std::vector<DueDose>& doses) {
    std::vector<Event> events;
    std::set<std::string> upcoming;
    for (const DueDose& dose : doses) {
        const std::string key = dose.key();
        if (const auto snooze = snoozed_.find(key); snooze != snoozed_.end()) {
            if (snooze->second <= now) {
                events.push_back({kind_at(now, snooze->second), dose});
                snoozed_.erase(snooze);
            }
            continue;
        }
        if (reported_.contains(key))
            continue;
        if (dose.due > now) {
            upcoming.insert(key);
            continue;
        }
        // Due since the last check, or seen ahead then and moved into the
        // past since (a time-zone change) without its time being checked.
        if (dose.due <= checked_until_ && !upcoming_.contains(key))
            continue;
        events.push_back({kind_at(now, dose.due), dose});
        reported_.emplace(key, dose.due);
    }
    // Always the current time, also when the clock went back: a dose not yet
    // reported whose time now lies ahead is reported when that time comes.
    checked_until_ = now;
    upcoming_ = std::move(upcoming);
    forget_old(now);
    return events;
}

Clock::time_point Scheduler::next_check(Clock::time_point now, const std::vector<DueDose>& doses) const {
    Clock::time_point next = now + kLongestWait;
    for (const DueDose& dose : doses) {
        if (dose.due > now && !reported_.contains(dose.key()))
            next = std::min(next, dose.due);
    }
    for (const auto& [key, end] : snoozed_) {
        if (end > now)
            next = std::min(next, end);
    }
    return next;
}

void Scheduler::snooze(const DueDose& dose, Clock::time_point now) {
    snoozed_[dose.key()] = now + kSnooze;
    reported_.emplace(dose.key(), dose.due);
}

void Scheduler::restart(Clock::time_point now) {
    checked_until_ = now;
    snoozed_.clear();
    upcoming_.clear();
}

void Scheduler::forget_old(Clock::time_point now) {
    std::erase_if(reported_, [&](const auto& entry) {
        return entry.second < now - kRemembered && !snoozed_.contains(entry.first);
    });
}

}  // namespace kinfolio::reminders
