#pragma once

#include <condition_variable>
#include <mutex>

namespace kinfolio::testing {

// A place in the code under test that, once armed, stops the next thread
// passing it until the test releases it: the test acts while that thread
// waits there, part-way through its work.
class HoldPoint {
public:
    // Called by the code under test where it may be held.
    void pass() {
        std::unique_lock guard(mutex_);
        if (armed_) {
            armed_ = false;
            held_ = true;
            changed_.notify_all();
            changed_.wait(guard, [this] { return !held_; });
        }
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
