#pragma once

#include <memory>

#include "commands/lock_state.h"
#include "db/database.h"

namespace kinfolio {

// The one state every command shares: the Database, then the LockState.
// Created once by the start-up step and never replaced.
struct AppState {
    std::unique_ptr<Database> database;
    LockState lock_state;
};

// The lock check the dispatcher runs before every command the table marks
// as needing the unlocked state: fails with AppError::Locked ("应用已锁定")
// unless a data key is held.
Result<void> require_unlocked(const AppState& state);

}  // namespace kinfolio
