/*
 * Reminds of doses from a GLib main loop, giving way whenever a window owns its bus name for the
 * same data directory. run_reminders takes a background name of its own first, so a second process
 * leaves before it watches for the window; the watch then pauses and resumes the reminder service.
 * The service reaches the database through five callbacks, each opening a connection for that one
 * call. Reads open it read-only, while the two writes first take the exclusive instance lock and
 * fail if a window holds it. SIGTERM or SIGINT ends the loop and starts the shutdown.
 */
#include "app/reminders_mode.h"

#include <cstdio>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/stat.h>

#include "app/app_context.h"
#include "app/single_instance.h"
#include "commands/app_state.h"
#include "instance/database_lock.h"
#include "labs/test_search_words.h"
#include "notify/reminder_service.h"
#include "reminders/due_doses.h"
#include "reminders/due_reminder_store.h"
#include "startup/data_directory.h"

namespace kinfolio::app {
namespace {

// Handed by address to the signal and name handlers. It lives in run_reminders's frame, which
// lasts longer than the loop that calls them.
struct BackgroundMode {
    GMainLoop* loop = nullptr;
    std::unique_ptr<notify::ReminderService> service;
    int status = EXIT_SUCCESS;
};

// Called from the main loop, not inside the signal handler itself, so GLib calls are allowed here.
// Keeping the source attached means a repeated signal comes here again instead of ending the
// process outright.
gboolean quit_on_signal(gpointer data) {
    g_main_loop_quit(static_cast<BackgroundMode*>(data)->loop);
    return G_SOURCE_CONTINUE;
}

// A read-only connection for one check: the database is never held open
// between checks, and a file that is missing or of another schema version
// (not yet set up, not yet upgraded by a window) simply has no doses.
std::expected<std::unique_ptr<Database>, std::string> open_for_reading(
    const std::filesystem::path& database) {
    auto opened = Database::open(database.string(), Database::Access::ReadOnly);
    if (!opened)
        return std::unexpected(opened.error().describe());
    return std::move(*opened);
}

std::expected<std::vector<reminders::DueDose>, std::string> read_due_doses(
    const std::filesystem::path& database, reminders::Clock::time_point now) {
    std::error_code missing;
    // No file yet means an empty list, not an error; a file that exists but cannot be opened is
    // reported as an error.
    if (!std::filesystem::exists(database, missing))
        return std::vector<reminders::DueDose>{};
    auto reader = open_for_reading(database);
    if (!reader)
        return std::unexpected(reader.error());
    auto due = reminders::due_doses(**reader, now);
    if (!due)
        return std::unexpected(due.error().display());
    return std::move(*due);
}

// Read anew at each call, so a setting changed in a window counts from the next call on. A failed
// open and a failed settings read both answer false, which keeps the names hidden.
bool shows_medicine_names(const std::filesystem::path& database) {
    auto reader = open_for_reading(database);
    if (!reader)
        return false;  // unknown: the private side
    const Result<AppSettings> settings = (*reader)->get_settings();
    return settings && settings->show_medicine_names;
}

// A dose recorded while no window runs: the instance lock is taken without
// waiting, the dose written, the lock released.
std::expected<void, std::string> record_without_window(const std::filesystem::path& database,
                                                       const reminders::DueDose& dose,
                                                       std::string_view status) {
    // Declared before the connection and so destroyed after it: the database is closed before
    // another process can take the lock. Keep this order; remember_without_window relies on it
    // too.
    auto lock = instance::DatabaseLock::acquire(database, instance::LockMode::Exclusive);
    if (!lock) {
        return std::unexpected(lock.error().held_elsewhere
                                   ? std::string("Mendora 窗口正在使用数据库，请在窗口中记录")
                                   : lock.error().message);
    }
    auto opened = Database::open(database.string(), Database::Access::ReadWrite, labs::test_search_words());
    if (!opened)
        return std::unexpected(opened.error().describe());
    const Result<void> recorded =
        reminders::record_reminded_dose(**opened, dose, status, reminders::Clock::now());
    if (!recorded)
        return std::unexpected(recorded.error().display());
    // status is a string_view and need not end in a null character, so it is copied into a string
    // for %s.
    std::fprintf(stderr, "已记录 %s: %s\n", dose.key().c_str(), std::string(status).c_str());
    return {};
}

// The due reminders not yet shown, on the local date the core uses.
std::expected<notify::PendingDueReminders, std::string> read_due_reminders(
    const std::filesystem::path& database) {
    // Taken once, so the date handed back is the one the reminders were chosen for, even if
    // midnight passes during the read.
    const calendar::Date today = AppState::local_today();
    std::error_code missing;
    if (!std::filesystem::exists(database, missing))
        return notify::PendingDueReminders{today, {}};
    auto reader = open_for_reading(database);
    if (!reader)
        return std::unexpected(reader.error());
    auto pending = reminders::pending_due_reminders(**reader, today);
    if (!pending)
        return std::unexpected(pending.error().display());
    return notify::PendingDueReminders{today, std::move(*pending)};
}

// Due reminders are remembered as the doses are recorded: under the instance
// lock, taken without waiting and held for that one write.
std::expected<void, std::string> remember_without_window(const std::filesystem::path& database,
                                                         const std::vector<reminders::DueReminder>& shown) {
    auto lock = instance::DatabaseLock::acquire(database, instance::LockMode::Exclusive);
    if (!lock) {
        return std::unexpected(lock.error().held_elsewhere ? std::string("Mendora 窗口正在使用数据库")
                                                           : lock.error().message);
    }
    auto opened = Database::open(database.string(), Database::Access::ReadWrite, labs::test_search_words());
    if (!opened)
        return std::unexpected(opened.error().describe());
    const Result<void> remembered =
        reminders::remember_due_reminders(**opened, shown, AppState::local_today());
    if (!remembered)
        return std::unexpected(remembered.error().display());
    return {};
}

}  // namespace

// Blocks until a signal ends the loop. Returns failure without a usable data directory or session
// bus, and success when the background name is not obtained. The umask comes first, so that files
// created from here on are closed to group and others.
int run_reminders() {
    ::umask(077);
    const auto directory = startup::resolve_data_directory(startup::home_sources(), kApplicationId);
    if (!directory) {
        std::fprintf(stderr, "%s\n", directory.error().c_str());
        return EXIT_FAILURE;
    }
    // Made as the window makes it (0700), so that its name, made from the
    // folder's inode, is the one a window opened later owns.
    if (auto prepared = startup::prepare_data_directory(*directory); !prepared) {
        std::fprintf(stderr, "%s\n", prepared.error().c_str());
        return EXIT_FAILURE;
    }
    // Copied into each callback rather than referred to: the service is released at the end, not
    // destroyed, so its callbacks may outlive this function's locals.
    const std::filesystem::path database = *directory / startup::kDatabaseFileName;

    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "后台提醒需要会话总线: %s\n", error->message);
        g_error_free(error);
        return EXIT_FAILURE;
    }

    BackgroundMode mode;
    mode.loop = g_main_loop_new(nullptr, FALSE);
    mode.service = std::make_unique<notify::ReminderService>(
        bus,
        notify::ReminderSources{
            .doses = [database](reminders::Clock::time_point now) { return read_due_doses(database, now); },
            .show_medicine_names = [database] { return shows_medicine_names(database); },
            .record = [database](
                          const reminders::DueDose& dose,
                          std::string_view status) { return record_without_window(database, dose, status); },
            .due_reminders =
                [database](reminders::Clock::time_point) { return read_due_reminders(database); },
            .remember_due_reminders =
                [database](const std::vector<reminders::DueReminder>& shown) {
                    return remember_without_window(database, shown);
                },
        });

    // One background mode per data directory.
    const std::string window_name = instance_bus_name(*directory);
    const std::string own_name = background_bus_name(*directory);
    // With DO_NOT_QUEUE the bus refuses a taken name at once (reply 3). Without it this process
    // would wait in the queue (reply 2) and could be given the name later, after it had decided to
    // leave.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", own_name.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // Stays 0 when the call fails or exceeds its 5,000 ms, so that case takes the same exit as a
    // taken name.
    guint32 owned = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &owned);
        g_variant_unref(reply);
    } else {
        g_error_free(error);
    }
    if (owned != 1 /* PRIMARY_OWNER */) {
        std::fprintf(stderr, "后台提醒已在运行（%s）\n", directory->c_str());
        g_object_unref(bus);
        return EXIT_SUCCESS;
    }

    // The window owns reminders while its name is owned.
    const guint watch = g_bus_watch_name_on_connection(
        bus, window_name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
            std::fprintf(stderr, "Mendora 窗口已打开，由窗口提醒\n");
            static_cast<BackgroundMode*>(data)->service->pause();
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            // GLib calls one of the two handlers soon after the watch is set, by whether the name
            // has an owner then. With no window open this one runs first, and that is what starts
            // the reminders; nothing else here calls resume.
            std::fprintf(stderr, "后台提醒进行中\n");
            static_cast<BackgroundMode*>(data)->service->resume();
        },
        &mode, nullptr);
    g_unix_signal_add(SIGTERM, quit_on_signal, &mode);
    g_unix_signal_add(SIGINT, quit_on_signal, &mode);
    g_main_loop_run(mode.loop);

    // The watch ends before the pause, so that a window closing now cannot resume the service
    // again.
    g_bus_unwatch_name(watch);
    mode.service->pause();
    // Messages are queued and sent by another thread; waiting here lets those still queued, with
    // any the pause added, leave before the process exits.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_main_loop_unref(mode.loop);
    // The service and its client stay: their callbacks may still be queued.
    (void)mode.service.release();
    return mode.status;
}

}  // namespace kinfolio::app
