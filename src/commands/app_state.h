#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "commands/lock_state.h"
#include "crypto/secret_bytes.h"
#include "db/database.h"
#include "db/safety_copies.h"
#include "models/calendar.h"
#include "preview/helper_process.h"
#include "reminders/autostart.h"

namespace kinfolio {

// Derives the key-encryption key from a master password and its salt.
using KeyDerivation =
    std::function<Result<crypto::SecretBytes>(std::string_view password, std::span<const uint8_t> salt)>;

// Today's local date, as the due list sees it.
using Today = std::function<calendar::Date()>;

// The one state every command shares: the Database, the LockState and
// where the safety copies of that database go. Created once by the start-up
// step and never replaced.
struct AppState {
    std::unique_ptr<Database> database;
    LockState lock_state;
    // Set by whoever opens the database (SafetyCopies::beside its file);
    // left empty, every command that needs a safety copy is refused.
    SafetyCopies safety_copies;
    // The master-password commands' key derivation: Argon2id
    // (crypto::derive_key). A test puts one here that waits, to hold a
    // command part-way through.
    KeyDerivation derive_key = default_key_derivation();
    // The local date from the system clock; a test puts a fixed day here.
    Today today = local_today;
    // The current time, for what depends on it (a dose's state, when a dose
    // was recorded). A test puts a fixed clock here.
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
    // Where the background mode's autostart entries live (set by the
    // start-up from the environment; empty: the switch is refused).
    reminders::AutostartPlaces autostart;
    // Whether the session has a notification service now (set by the
    // window; empty: none is known, as in kinfolio-cmd).
    std::function<bool()> notification_service;
    // The process that draws the attachments' previews and pages (set by
    // the start-up to the helper installed with the program; with none,
    // no file has a preview).
    preview::Helper preview_helper;

    static KeyDerivation default_key_derivation();
    static calendar::Date local_today();
};

// The lock check the dispatcher runs before every command the table marks
// as needing the unlocked state: fails with AppError::Locked ("应用已锁定")
// unless a data key is held.
Result<void> require_unlocked(const AppState& state);

}  // namespace kinfolio
