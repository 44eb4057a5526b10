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
#include "notify/reminder_service.h"
#include "reminders/due_doses.h"
#include "reminders/due_reminder_store.h"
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
    // The background mode may hold the lock for one write of a dose: it is
    // free again by now.
    if (failure.in_use) {
        auto again = startup::claim_data_directory(startup::home_sources(), kApplicationId);
        if (again)
            return std::move(*again);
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

// The window's reminders: while the window runs it owns them (the
// background mode sees its bus name and stops). The doses and the setting
// are read on the shell's own read-only connection, so a reminder is never
// held up by a command in progress; an action is recorded on the command
// connection.
std::shared_ptr<notify::ReminderService> window_reminders(
    GDBusConnection* bus, const std::shared_ptr<AppState>& state,
    const std::shared_ptr<DesktopLockSetting>& setting) {
    const Database* reader = setting ? setting->reader.get() : state->database.get();
    return std::make_shared<notify::ReminderService>(
        bus, notify::ReminderSources{
                 .doses = [setting, reader](reminders::Clock::time_point now)
                     -> std::expected<std::vector<reminders::DueDose>, std::string> {
                     auto due = reminders::due_doses(*reader, now);
                     if (!due)
                         return std::unexpected(due.error().display());
                     return std::move(*due);
                 },
                 .show_medicine_names =
                     [setting, reader] {
                         const Result<AppSettings> settings = reader->get_settings();
                         return settings && settings->show_medicine_names;
                     },
                 .record = [state](const reminders::DueDose& dose,
                                   std::string_view status) -> std::expected<void, std::string> {
                     const Result<void> recorded = reminders::record_reminded_dose(
                         *state->database, dose, status, reminders::Clock::now());
                     if (!recorded)
                         return std::unexpected(recorded.error().display());
                     return {};
                 },
                 .due_reminders = [state, reader](reminders::Clock::time_point)
                     -> std::expected<notify::PendingDueReminders, std::string> {
                     const calendar::Date today = state->today();
                     auto pending = reminders::pending_due_reminders(*reader, today);
                     if (!pending)
                         return std::unexpected(pending.error().display());
                     return notify::PendingDueReminders{today, std::move(*pending)};
                 },
                 .remember_due_reminders = [state](const std::vector<reminders::DueReminder>& shown)
                     -> std::expected<void, std::string> {
                     const Result<void> remembered =
                         reminders::remember_due_reminders(*state->database, shown, state->today());
                     if (!remembered)
                         return std::unexpected(remembered.error().display());
                     return {};
                 },
             });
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
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus)
            (*state)->notification_service = [bus] { return notify::notification_service_available(bus); };
        application.state().manage(*state);
        std::shared_ptr<DesktopLockSetting> setting;
        auto reader = Database::open(database.string(), Database::Access::ReadOnly);
        if (reader) {
            setting = std::make_shared<DesktopLockSetting>(std::move(*reader));
            application.state().manage(setting);
        }
        if (bus) {
            auto reminders = window_reminders(bus, *state, setting);
            reminders->start();
            application.state().manage(std::move(reminders));
        }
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
