#pragma once

#include <mutex>
#include <optional>

#include "crypto/secret_bytes.h"

namespace kinfolio {

// Locked (no key) or unlocked (holding the 32-byte data key). Every process
// starts locked. The mutex is held only for one read or one change, and
// never together with the Database mutex.
class LockState {
public:
    bool is_unlocked() const;
    // Holds `data_key`, replacing (and wiping) any key held before.
    void unlock_with(crypto::SecretBytes data_key);
    // Drops (and wipes) the held key, if any.
    void lock();

private:
    mutable std::mutex mutex_;
    std::optional<crypto::SecretBytes> data_key_;
};

}  // namespace kinfolio
