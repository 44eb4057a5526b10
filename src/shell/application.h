#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "shell/context.h"

namespace kinfolio::shell {

// The answer to one command call from the page: on success `body` is the
// result as JSON text, otherwise it is the error text the page receives
// (its Promise rejects with an Error whose message is exactly this text).
struct CommandAnswer {
    bool ok = false;
    std::string body;
};

// Values put under the shell's management, one per type. A value is put
// once and then lives until the process ends; handlers look it up by type.
// Values are put on the main thread by the setup step, before any command
// is served; afterwards the state is only read (from any thread).
class ManagedState {
public:
    // Puts `value` under management. Returns false (and keeps the first
    // value) when a value of this type is already managed.
    template <typename T>
    bool manage(std::shared_ptr<T> value) {
        for (const auto& entry : entries_) {
            if (entry.first == std::type_index(typeid(T)))
                return false;
        }
        entries_.emplace_back(std::type_index(typeid(T)), std::move(value));
        return true;
    }

    // The managed value of type T, or nullptr while none has been put.
    template <typename T>
    std::shared_ptr<T> get() const {
        for (const auto& entry : entries_) {
            if (entry.first == std::type_index(typeid(T)))
                return std::static_pointer_cast<T>(entry.second);
        }
        return nullptr;
    }

private:
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> entries_;
};

// The running application, as handed to the setup step and command handler.
class Application {
public:
    ManagedState& state() { return state_; }

private:
    ManagedState state_;
};

// Called once on the main thread after the event loop has started and the
// window exists (its page has begun to load). A start-up failure inside it
// ends the process itself; commands are served only after it returns.
using SetupStep = std::function<void(Application&)>;

// Receives every command the page sends through the bridge: the request
// text {"cmd": NAME, "args": {...}}, its buffer handed over (the handler may
// take it; what is left is cleansed after). The page's commands run on one command
// thread of their own, one call at a time in the order sent, so a slow one
// never freezes the window; each is answered exactly once (see
// CommandQueue for the answer to a command a lock overtook).
using CommandHandler = std::function<CommandAnswer(Application&, std::string& request_json)>;

// The core's side of a lock the shell takes for its own reasons: the web
// process died, the desktop locked, the machine is going to sleep. Called on
// the main thread (the lock also on the command thread, right after a
// command a lock overlapped); neither may wait for a command in progress or
// for the database, so the lock holds whatever the core is doing.
struct LockHooks {
    // Locks the core and answers whether it was unlocked.
    std::function<bool(Application&)> lock;
    // Whether the user wants the app locked when the desktop locks or the
    // machine sleeps. Left empty: always.
    std::function<bool(Application&)> locks_with_desktop;
};

// Builds and runs the application. Every GTK and WebKit call of the program
// lives behind this interface.
class Builder {
public:
    // Adds the link opener: its page script sends Ctrl/Shift-clicks and
    // target="_blank" clicks on http, https, mailto and tel links to the
    // system's default handler.
    Builder& link_opener();
    // One window per data directory: the running window answers requests
    // to come to the front under `bus_name` on the session bus (see
    // present_running_instance). Empty: no such requests are served.
    Builder& single_instance(std::string bus_name);
    Builder& setup(SetupStep step);
    Builder& command_handler(CommandHandler handler);
    // Without lock hooks the shell's own locks reach no core.
    Builder& lock_hooks(LockHooks hooks);

    // Runs the event loop on the calling (main) thread until the window is
    // closed. Returns the loop's exit status, or the shell's error when the
    // application cannot be built or run.
    std::expected<int, std::string> run(Context context);

private:
    bool link_opener_ = false;
    std::string instance_bus_name_;
    SetupStep setup_;
    CommandHandler command_handler_;
    LockHooks lock_hooks_;
};

// Asks the window serving `bus_name` (see Builder::single_instance) to come
// to the front. Waits a few seconds for a window that is still starting.
// Returns false when no window answered (none on this session bus, or the
// database is held by kinfolio-cmd).
bool present_running_instance(const std::string& bus_name);

}  // namespace kinfolio::shell
