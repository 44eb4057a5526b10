#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reminders/due_dose.h"

namespace kinfolio::reminders {

// What to do about one dose at a check.
enum class EventKind {
    Notify,  // its time (or the end of its snooze) has just come: show the reminder
    Missed,  // its time passed while nothing checked (sleep, a clock or time-zone jump): say once that it was
             // missed
};

struct Event {
    EventKind kind;
    DueDose dose;
};

// Decides, from the doses due around "now" and an injected current time,
// which reminders to show; it knows nothing of notifications or storage.
//
// Each check reports every dose whose time lies after the previous check
// and not after `now`, once: as Notify when its time is at most kOnTime
// before `now`, else as Missed. So a dose whose time passed during a sleep
// (the process was not running checks) or that a clock or time-zone change
// moved far into the past is reported missed once, not notified late, and
// a burst of stale reminders never appears. A dose already reported is never
// reported again, also when the clock is set back. A dose that was ahead at
// one check and lies in the past at the next (a time-zone change moved its
// wall-clock time) is reported by the same rule. A snoozed dose is
// notified again when its snooze ends (missed when that end is found more
// than kOnTime late). The caller passes only unrecorded doses, so a dose
// taken or skipped elsewhere is not reminded.
class Scheduler {
public:
    // A dose found later than this after its time is missed, not notified.
    static constexpr std::chrono::minutes kOnTime{10};
    // The longest wait between checks, so that a clock change, a time-zone
    // change or a wake-up from sleep is noticed within it.
    static constexpr std::chrono::seconds kLongestWait{30};
    // How long a snooze lasts (稍后 10 分钟).
    static constexpr std::chrono::minutes kSnooze{10};

    // Doses due more than kOnTime before `start` are not reported at all:
    // they passed before reminders began.
    explicit Scheduler(Clock::time_point start);

    // The events at `now`, given the unrecorded doses due around it.
    std::vector<Event> check(Clock::time_point now, const std::vector<DueDose>& doses);

    // When to check next: the next dose time or snooze end after `now`,
    // at the latest kLongestWait after it.
    Clock::time_point next_check(Clock::time_point now, const std::vector<DueDose>& doses) const;

    // Shows `dose` again kSnooze after `now`.
    void snooze(const DueDose& dose, Clock::time_point now);

    // Starts over at `now` (another process owned reminders until then):
    // nothing due before `now` is reported, pending snoozes are dropped.
    void restart(Clock::time_point now);

private:
    void forget_old(Clock::time_point now);

    Clock::time_point checked_until_;
    std::map<std::string, Clock::time_point> reported_;  // key -> the dose's time
    std::map<std::string, Clock::time_point> snoozed_;   // key -> end of its snooze
    std::set<std::string> upcoming_;                     // doses ahead of the last check
};

}  // namespace kinfolio::reminders
