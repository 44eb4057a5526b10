#include "commands/lock_state.h"

namespace kinfolio {

bool LockState::is_unlocked() const {
    std::lock_guard guard(mutex_);
    return data_key_.has_value();
}

LockState::Generation LockState::generation() const {
    std::lock_guard guard(mutex_);
    return generation_;
}

bool LockState::unlock_with(crypto::SecretBytes data_key, Generation seen) {
    std::lock_guard guard(mutex_);
    if (generation_ != seen) {
        return false;  // `data_key` is wiped by its destructor
    }
    // Assigning into the held SecretBytes wipes the old key first.
    data_key_ = std::move(data_key);
    return true;
}

bool LockState::lock() {
    std::lock_guard guard(mutex_);
    ++generation_;
    const bool held = data_key_.has_value();
    data_key_.reset();  // the SecretBytes destructor wipes the key
    return held;
}

}  // namespace kinfolio
