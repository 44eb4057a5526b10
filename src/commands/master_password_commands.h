#pragma once

#include <string>

#include "commands/app_state.h"

namespace kinfolio::commands {

// The commands about the master password; all but the change are served
// while locked. Failures: AppError::Locked (setup over an existing password
// while locked, or a lock taken while the command ran: see LockState),
// NoMasterPassword, WrongPassword, Encoding (a stored salt that is not
// Base64), Crypto and Storage (including a stored verifier that cannot be
// read).

Result<bool> check_has_master_password(AppState& state);
Result<void> setup_master_password(AppState& state, std::string_view password);
Result<void> unlock(AppState& state, std::string_view password);
void lock(AppState& state);

// Checks `password` exactly as unlock does (the same failures: WrongPassword
// when it does not open the stored key) and changes nothing: the proof of the
// master password that a command erasing data asks for.
Result<void> check_master_password(AppState& state, std::string_view password);

// Verifies `old_password` (WrongPassword when it does not match) and
// re-wraps the same data key under `new_password` with a fresh salt. Needs
// the unlocked state and leaves the lock state as it is.
Result<void> change_master_password(AppState& state, std::string_view old_password,
                                    std::string_view new_password);

}  // namespace kinfolio::commands
