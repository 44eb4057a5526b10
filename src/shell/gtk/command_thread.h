#pragma once

// Internal to the GTK backend: the thread that runs the page's commands, so
// that a slow one (a restore of a large backup, a key derivation) never
// holds up the window's event loop.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <webkit2/webkit2.h>

#include "shell/application.h"

namespace kinfolio::shell::gtk {

// One thread, one queue: commands run one at a time in the order the page
// sent them, each answered on the main thread (where JavaScriptCore values
// may be made) once it is done. The request text is cleansed on the command
// thread as soon as it has been handled: it may carry a password.
class CommandThread {
public:
    CommandThread(CommandHandler& handler, Application& application);
    // Lets the command in progress finish (a restore commits or rolls back
    // whole), drops the ones not started, and joins the thread.
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Queues `request` (taken over) to be answered through `reply`, whose
    // result is made in `context`. Called on the main thread.
    void submit(std::string request, WebKitScriptMessageReply* reply, JSCContext* context);

    // Locks the core now, on the calling (main) thread, for the shell's own
    // reasons (desktop lock, sleep, a dead web process). A lock the shell
    // takes wins over the page's commands around it: those queued before it
    // are refused unrun, and a command that was running at that moment (an
    // unlock deriving its key, say) is followed by another lock.
    void lock_now();

    static constexpr std::string_view kLockRequest = R"({"cmd":"lock","args":{}})";

private:
    struct Job {
        std::string request;
        WebKitScriptMessageReply* reply;  // one reference held
        JSCContext* context;              // one reference held
        uint64_t lock_epoch;              // shell locks taken before it was queued
    };

    void serve();
    static void drop(Job& job);

    CommandHandler& handler_;
    Application& application_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::atomic<uint64_t> lock_epoch_{0};
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace kinfolio::shell::gtk
