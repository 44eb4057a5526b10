#pragma once

// The thread that runs the page's commands, so that a slow one (a restore
// of a large backup, a key derivation) never holds up the window's event
// loop. Platform-free: the window's backend adapts it to its bridge.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "shell/application.h"

namespace kinfolio::shell {

// Receives one command's answer, once, on the command thread.
using AnswerSink = std::move_only_function<void(CommandAnswer)>;

// One thread, one queue: commands run one at a time in the order they were
// submitted. The request text is cleansed on the command thread as soon as
// it has been handled: it may carry a password.
//
// A lock the shell takes (lock_now) wins over the commands around it:
// those submitted before it are answered kLockedText without being run, and
// a command that was running at that moment is followed by another lock
// before the next command starts (the core itself refuses to commit an
// unlock that a lock overtook; the second lock also covers a command that
// began between the queue's check and the core's).
class CommandQueue {
public:
    // Runs one request and returns its answer (on the command thread). The
    // request's buffer is handed over: the run may take it (the core reads a
    // large argument inside it); whatever is left of it is cleansed after.
    using Run = std::function<CommandAnswer(std::string& request)>;
    // Locks the core at once and answers whether it was unlocked. Called on
    // the thread that calls lock_now, and on the command thread for the
    // lock that follows an overlapped command.
    using Lock = std::function<bool()>;

    static constexpr std::string_view kLockedText = "应用已锁定";

    // Starts the command thread.
    CommandQueue(Run run, Lock lock);
    // Lets the command in progress finish (a restore commits or rolls back
    // whole), drops the ones not started (their sinks are destroyed
    // unanswered) and joins the thread.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues `request` (taken over), to be answered through `answer`.
    void submit(std::string request, AnswerSink answer);

    // Locks the core now, on the calling thread, without waiting for the
    // command in progress. Returns whether the core was unlocked.
    bool lock_now();

private:
    struct Job {
        std::string request;
        AnswerSink answer;
        std::uint64_t locks_before;  // shell locks taken before it was submitted
    };

    void serve();

    Run run_;
    Lock lock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::uint64_t locks_ = 0;  // shell locks taken; guarded by mutex_
    std::thread thread_;       // last: started once the members above exist
};

}  // namespace kinfolio::shell
