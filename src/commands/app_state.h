#pragma once

#include <memory>

#include "commands/lock_state.h"
#include "db/database.h"
#include "db/safety_copies.h"

namespace kinfolio {

// The one state every command shares: the Database, the LockState and
// where the safety copies of that database go. Created once by the start-up
// step and never replaced.
struct AppState {
    std::unique_ptr<Database> database;
    LockState lock_state;
    // Set by whoever opens the database (SafetyCopies::beside its file);
    // left empty, every command that needs a safety copy is refused.
    SafetyCopies safety_copies;
};

// The lock check the dispatcher runs before every command the table marks
// as needing the unlocked state: fails with AppError::Locked ("应用已锁定")
// unless a data key is held.
Result<void> require_unlocked(const AppState& state);

}  // namespace kinfolio
