#pragma once

#include <condition_variable>
#include <mutex>
#include <span>
#include <string_view>

#include "commands/app_state.h"
#include "crypto/key_handling.h"

namespace kinfolio::testing {

// A key derivation (for AppState::derive_key) that, once armed, stops its
// next call until released: a test locks while a command waits there,
// part-way through. Then it derives as crypto::derive_key does.
class HeldDerivation {
public:
    KeyDerivation derivation() {
        return [this](std::string_view password, std::span<const uint8_t> salt) {
            {
                std::unique_lock guard(mutex_);
                if (armed_) {
                    armed_ = false;
                    held_ = true;
                    changed_.notify_all();
                    changed_.wait(guard, [this] { return !held_; });
                }
            }
            return crypto::derive_key(password, salt);
        };
    }
    void arm() {
        std::lock_guard guard(mutex_);
        armed_ = true;
    }
    void wait_until_held() {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [this] { return held_; });
    }
    void release() {
        std::lock_guard guard(mutex_);
        held_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool held_ = false;
};

}  // namespace kinfolio::testing
