/*
 * Hands requests from submitting threads to one worker, using a lock count to spot locks that
 * cross a command. submit stamps each job with the count; serve compares it on taking the job and
 * again after the run. mutex_ guards the queue, count and stop flag, and is never held during a
 * callback.
 */
#include "shell/command_queue.h"

#include <cstring>
#include <utility>

namespace kinfolio::shell {
namespace {

void cleanse(std::string& text) {
    // Must precede clear(), which resets the size and need not erase the bytes.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace

CommandQueue::CommandQueue(Run run, Lock lock)
    : run_(std::move(run)), lock_(std::move(lock)), thread_([this] { serve(); }) {}

CommandQueue::~CommandQueue() {
    {
        std::lock_guard guard(mutex_);
        // Set under the mutex so serve cannot miss the wake between testing its predicate and
        // sleeping.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    for (Job& job : queue_)
        cleanse(job.request);
}

void CommandQueue::submit(std::string request, AnswerSink answer) {
    {
        std::lock_guard guard(mutex_);
        queue_.push_back(Job{std::move(request), std::move(answer), locks_});
    }
    wake_.notify_one();
}

bool CommandQueue::lock_now() {
    {
        // Counted before the core is locked: a command taken off the queue
        // after this point either sees the count moved or overlaps the lock.
        std::lock_guard guard(mutex_);
        ++locks_;
    }
    return lock_();
}

void CommandQueue::serve() {
    for (;;) {
        Job job{};
        std::uint64_t locks_at_start = 0;
        {
            std::unique_lock guard(mutex_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            locks_at_start = locks_;
        }
        // Stamped 3, then one lock_now: 4 differs from 3, so the request is refused.
        if (job.locks_before != locks_at_start) {
            cleanse(job.request);
            job.answer(CommandAnswer{false, std::string(kLockedText)});
            continue;
        }
        CommandAnswer answer = run_(job.request);
        cleanse(job.request);
        bool overlapped = false;
        {
            std::lock_guard guard(mutex_);
            overlapped = locks_ != locks_at_start;
        }
        // Locks before answering, so the sink never runs ahead of the repeated lock.
        if (overlapped)
            lock_();
        job.answer(std::move(answer));
    }
}

}  // namespace kinfolio::shell
