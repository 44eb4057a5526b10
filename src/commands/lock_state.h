#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "crypto/secret_bytes.h"

namespace kinfolio {

// Locked (no key) or unlocked (holding the 32-byte data key). Every process
// starts locked. The mutex is held only for one read or one change, and
// never together with the Database mutex.
//
// Every lock counts: the count is the state's generation. A command that
// unlocks (unlock, first setup) reads the generation before its slow work
// (the key derivation) and commits only while it is unchanged, so a lock
// that lands meanwhile (the desktop locking, say) is never undone by a
// command that started before it.
class LockState {
public:
    using Generation = std::uint64_t;

    bool is_unlocked() const;
    // The number of locks taken so far.
    Generation generation() const;
    // Holds `data_key`, replacing (and wiping) any key held before, when no
    // lock has been taken since `seen` was read; otherwise wipes `data_key`,
    // stays as it is and returns false.
    [[nodiscard]] bool unlock_with(crypto::SecretBytes data_key, Generation seen);
    // Drops (and wipes) the held key, if any, and counts the lock even when
    // nothing was held. Returns whether a key was held.
    bool lock();

private:
    mutable std::mutex mutex_;
    std::optional<crypto::SecretBytes> data_key_;
    Generation generation_ = 0;
};

}  // namespace kinfolio
