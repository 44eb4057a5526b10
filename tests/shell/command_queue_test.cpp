#include "shell/command_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/held_derivation.h"
#include "hold_point.h"
#include "temp_dir.h"

namespace kinfolio::shell {
namespace {

// A stand-in core: runs a request by noting "run <request>" and answering
// "done <request>"; a lock notes "lock". A request named by hold() stops
// part-way until released. Every note goes to one log, in order.
class FakeCore {
public:
    CommandQueue::Run runner() {
        return [this](std::string_view request) {
            note("run " + std::string(request));
            if (is_held(request)) {
                hold_point_.pass();
            }
            return CommandAnswer{true, "done " + std::string(request)};
        };
    }
    CommandQueue::Lock locker() {
        return [this] {
            note("lock");
            return true;
        };
    }

    void hold(std::string request) {
        {
            std::lock_guard guard(mutex_);
            held_request_ = std::move(request);
        }
        hold_point_.arm();
    }
    void wait_until_held() { hold_point_.wait_until_held(); }
    void release() { hold_point_.release(); }

    // A sink that notes the answer ("answer <request>: ok|refused <body>")
    // and fulfils `done`, or notes "dropped <request>" when destroyed
    // unanswered.
    AnswerSink sink(const std::string& request, std::promise<void>* done = nullptr) {
        struct Sink {
            FakeCore* core;
            std::string request;
            std::promise<void>* done;
            bool answered = false;
            Sink(FakeCore* c, std::string r, std::promise<void>* d)
                : core(c), request(std::move(r)), done(d) {}
            Sink(Sink&& other) noexcept
                : core(other.core),
                  request(std::move(other.request)),
                  done(other.done),
                  answered(other.answered) {
                other.answered = true;  // the moved-from sink owes nothing
            }
            ~Sink() {
                if (!answered)
                    core->note("dropped " + request);
            }
            void operator()(CommandAnswer answer) {
                answered = true;
                core->note("answer " + request + ": " + (answer.ok ? "ok " : "refused ") + answer.body);
                if (done)
                    done->set_value();
            }
        };
        return Sink(this, request, done);
    }

    std::vector<std::string> log() {
        std::lock_guard guard(log_mutex_);
        return log_;
    }
    void note(std::string entry) {
        std::lock_guard guard(log_mutex_);
        log_.push_back(std::move(entry));
    }

private:
    bool is_held(std::string_view request) {
        std::lock_guard guard(mutex_);
        return request == held_request_;
    }

    std::mutex mutex_;
    std::string held_request_;  // the request hold() named
    testing::HoldPoint hold_point_;
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

TEST(CommandQueueTest, RunsCommandsOneAtATimeInOrder) {
    FakeCore core;
    std::promise<void> last;
    {
        CommandQueue queue(core.runner(), core.locker());
        queue.submit("a", core.sink("a"));
        queue.submit("b", core.sink("b"));
        queue.submit("c", core.sink("c", &last));
        last.get_future().wait();
    }
    EXPECT_EQ(core.log(), (std::vector<std::string>{"run a", "answer a: ok done a", "run b",
                                                    "answer b: ok done b", "run c", "answer c: ok done c"}));
}

// Commands submitted before a lock the shell takes are refused unrun; the
// one running at that moment is followed by another lock before its answer
// and before the next command; commands submitted after the lock run.
TEST(CommandQueueTest, ALockRefusesWhatCameBeforeItAndFollowsWhatItOverlapped) {
    FakeCore core;
    std::promise<void> last;
    {
        CommandQueue queue(core.runner(), core.locker());
        core.hold("running");
        queue.submit("running", core.sink("running"));
        core.wait_until_held();
        queue.submit("queued-1", core.sink("queued-1"));
        queue.submit("queued-2", core.sink("queued-2"));
        EXPECT_TRUE(queue.lock_now());
        queue.submit("after", core.sink("after", &last));
        core.release();
        last.get_future().wait();
    }
    EXPECT_EQ(core.log(), (std::vector<std::string>{
                              "run running",
                              "lock",  // lock_now, while "running" is held
                              "lock",  // the one that follows the overlapped command
                              "answer running: ok done running",
                              "answer queued-1: refused 应用已锁定",
                              "answer queued-2: refused 应用已锁定",
                              "run after",
                              "answer after: ok done after",
                          }));
}

TEST(CommandQueueTest, ALockBetweenCommandsLocksOnce) {
    FakeCore core;
    std::promise<void> first;
    std::promise<void> second;
    {
        CommandQueue queue(core.runner(), core.locker());
        queue.submit("a", core.sink("a", &first));
        first.get_future().wait();
        queue.lock_now();
        queue.submit("b", core.sink("b", &second));
        second.get_future().wait();
    }
    EXPECT_EQ(core.log(), (std::vector<std::string>{"run a", "answer a: ok done a", "lock", "run b",
                                                    "answer b: ok done b"}));
}

// With the real core behind the queue: an unlock deriving its key when the
// shell locks is refused, and so is one queued behind another command;
// the core stays locked.
TEST(CommandQueueTest, TheShellsLockWinsOverUnlocksInFlight) {
    testing::TempDir dir;
    auto database = Database::open(dir.file("kinfolio.db"));
    ASSERT_TRUE(database.has_value()) << database.error().describe();
    AppState state;
    state.database = std::move(*database);
    const std::string setup = R"({"cmd":"setup_master_password","args":{"password":"secret"}})";
    ASSERT_TRUE(commands::handle_request(state, setup).ok);
    state.lock_state.lock();

    testing::HeldDerivation held;
    state.derive_key = held.derivation();
    FakeCore log;
    std::promise<void> last;
    {
        CommandQueue queue(
            [&](std::string_view request) {
                const commands::Reply reply = commands::handle_request(state, request);
                return CommandAnswer{reply.ok, reply.body};
            },
            [&] { return state.lock_state.lock(); });
        const std::string unlock = R"({"cmd":"unlock","args":{"password":"secret"}})";
        held.arm();
        queue.submit(unlock, log.sink("deriving"));
        held.wait_until_held();
        queue.submit(unlock, log.sink("queued"));
        EXPECT_FALSE(queue.lock_now());  // the core was locked: nothing to tell the page
        queue.submit(R"({"cmd":"get_all_members","args":{}})", log.sink("members", &last));
        held.release();
        last.get_future().wait();
    }
    EXPECT_EQ(log.log(), (std::vector<std::string>{
                             "answer deriving: refused 应用已锁定",
                             "answer queued: refused 应用已锁定",
                             "answer members: refused 应用已锁定",
                         }));
    EXPECT_FALSE(state.lock_state.is_unlocked());
}

}  // namespace
}  // namespace kinfolio::shell
