#include "app/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <optional>

#include <pthread.h>

#include "app/app_context.h"
#include "app/single_instance.h"
#include "commands/dispatcher.h"
#include "shell/application.h"
#include "startup/setup.h"

namespace kinfolio::app {
namespace {

constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;

[[noreturn]] void stop(const std::string& message, int status = EXIT_FAILURE) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(status);
}

// Takes the data directory for this process, or ends it: when another
// window holds the directory, that window is asked to come to the front and
// this start ends with status 0.
startup::ClaimedDatabase claim_or_stop() {
    auto claimed = startup::claim_data_directory(startup::home_sources(), kApplicationId);
    if (claimed)
        return std::move(*claimed);
    const startup::ClaimFailure& failure = claimed.error();
    if (failure.in_use && shell::present_running_instance(instance_bus_name(failure.directory))) {
        std::fprintf(stderr, "Mendora 已在运行（%s），已切换到它的窗口\n", failure.directory.c_str());
        std::exit(EXIT_SUCCESS);
    }
    stop(failure.message);
}

shell::CommandAnswer handle_command(shell::Application& application, std::string& request) {
    const std::shared_ptr<AppState> state = application.state().get<AppState>();
    // The setup step runs before the loop can deliver a command; this only
    // guards against a shell that would break that order.
    if (!state)
        return {false, "应用尚未就绪"};
    // The request's buffer is handed over: a large argument is read inside it.
    commands::Reply reply = commands::handle_request_taking_buffer(*state, request);
    return {reply.ok, std::move(reply.body)};
}

// A read-only connection of the shell's own to the database, for the one
// thing the shell reads itself: whether the user wants the app locked with
// the desktop. In WAL mode a reader does not wait for the writer, so the
// decision is made at once even while a command (a large restore) holds the
// command connection.
struct DesktopLockSetting {
    std::unique_ptr<Database> reader;
};

shell::LockHooks lock_hooks() {
    return {
        .lock =
            [](shell::Application& application) {
                const std::shared_ptr<AppState> state = application.state().get<AppState>();
                return state && state->lock_state.lock();
            },
        .locks_with_desktop =
            [](shell::Application& application) {
                const auto setting = application.state().get<DesktopLockSetting>();
                if (!setting)
                    return true;  // without a reader the app locks: locking is the safe side
                const Result<AppSettings> settings = setting->reader->get_settings();
                // A setting that cannot be read locks too.
                return !settings || settings->lock_on_desktop_lock;
            },
    };
}

struct ContextJob {
    shell::Automation automation;
    std::optional<std::expected<shell::Context, std::string>> result;
};

void* produce_context_thread(void* argument) {
    auto* job = static_cast<ContextJob*>(argument);
    job->result = produce_context(job->automation);
    return nullptr;
}

// Produces the context on a short-lived thread with an 8 MiB stack and
// waits for it.
shell::Context produce_context_on_large_stack() {
    ContextJob job{automation_policy(), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread{};
    if (error == 0)
        error = pthread_create(&thread, &attributes, produce_context_thread, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        stop(std::string("failed to spawn a thread with an 8 MiB stack: ") + std::strerror(error));
    }
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result) {
        const std::string reason = job.result ? job.result->error() : "no result";
        stop("the generated context failed during creation: " + reason, 101);
    }
    return std::move(**job.result);
}

}  // namespace

void run() {
    // The claim also makes every file the program creates from here on
    // (the database, its journals, saved backups) readable by this user only.
    const startup::ClaimedDatabase claimed = claim_or_stop();
    const std::filesystem::path directory = claimed.directory;
    const std::filesystem::path database = claimed.database;

    shell::Builder builder;
    builder.link_opener();
    builder.single_instance(instance_bus_name(directory));
    builder.setup([database](shell::Application& application) {
        auto state = startup::open_app_state(database);
        if (!state)
            stop(state.error());
        application.state().manage(std::move(*state));
        auto reader = Database::open(database.string(), Database::Access::ReadOnly);
        if (reader)
            application.state().manage(std::make_shared<DesktopLockSetting>(std::move(*reader)));
    });
    builder.command_handler(handle_command);
    builder.lock_hooks(lock_hooks());

    shell::Context context = produce_context_on_large_stack();
    const std::expected<int, std::string> status = builder.run(std::move(context));
    if (!status)
        stop("应用运行出错: " + status.error());
    std::exit(*status);
}

}  // namespace kinfolio::app
