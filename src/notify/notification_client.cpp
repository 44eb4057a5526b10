/*
 * Shows reminders through the desktop's notification service over D-Bus and passes its signals
 * back to the owner. `notify` wraps each reminder in a heap-allocated Attempt that travels from
 * `send` to `on_reply` and, after a first failure, through a timer and `on_retry` back to `send`.
 * The Attempt ends when `sent` has been told the id or the error. Replies, retries and signals all
 * arrive from the GLib main loop, so nothing is reported unless that loop runs.
 */
#include "notify/notification_client.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace kinfolio::notify {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "Mendora";
constexpr const char* kDesktopEntry = "org.kinfolio.Mendora";
constexpr int kCallTimeoutMs = 10000;
constexpr guint kRetryDelayMs = 2000;
constexpr int kNeverExpires = 0;

// Returns a floating variant, which the D-Bus call it is passed to takes over.
GVariant* notify_arguments(const reminders::NotificationText& text) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The protocol wants keys and labels alternating in one flat list, so two actions become four
    // strings.
    for (const auto& [key, label] : text.actions) {
        g_variant_builder_add(&actions, "s", key.c_str());
        g_variant_builder_add(&actions, "s", label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("reminder"));
    // The 0 after the application name is the id to replace: none, so each call makes a new
    // notification. Building the tuple also uses up both builders.
    return g_variant_new("(susssasa{sv}i)", kAppName, 0u, kDesktopEntry, text.summary.c_str(),
                         text.body.c_str(), &actions, &hints, kNeverExpires);
}

}  // namespace

// Has one owner at a time: the call under way or the retry timer. It is deleted only in
// `on_reply`, right after `sent` has run.
struct NotificationClient::Attempt {
    NotificationClient* client;
    reminders::NotificationText text;
    Sent sent;
    bool retried = false;
};

// Takes its own reference on the bus because the destructor still needs the connection to
// unsubscribe.
NotificationClient::NotificationClient(GDBusConnection* bus, ActionInvoked on_action, Closed on_closed)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      on_action_(std::move(on_action)),
      on_closed_(std::move(on_closed)) {
    // Both subscriptions hold a bare `this`, so they have to be cancelled before the object goes.
    action_subscription_ =
        g_dbus_connection_signal_subscribe(bus_, kService, kInterface, "ActionInvoked", kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    closed_subscription_ =
        g_dbus_connection_signal_subscribe(bus_, kService, kInterface, "NotificationClosed", kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
}

NotificationClient::~NotificationClient() {
    g_dbus_connection_signal_unsubscribe(bus_, action_subscription_);
    g_dbus_connection_signal_unsubscribe(bus_, closed_subscription_);
    g_object_unref(bus_);
}

void NotificationClient::notify(const reminders::NotificationText& text, Sent sent) {
    // The text is copied because the call, and perhaps a retry, outlive this function. `sent` is
    // never run from inside `notify`.
    send(new Attempt{this, text, std::move(sent)});
}

void NotificationClient::send(Attempt* attempt) {
    // The arguments are built afresh for each try, since the previous call has consumed its
    // variant.
    g_dbus_connection_call(bus_, kService, kPath, kInterface, "Notify", notify_arguments(attempt->text),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, on_reply,
                           attempt);
}

void NotificationClient::on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* attempt = static_cast<Attempt*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        if (attempt->retried)
            std::fprintf(stderr, "提醒在重试后送达: %s\n", attempt->text.summary.c_str());
        // The id is what `close` takes and what the two signals carry, so the receiver needs it to
        // match them to its reminder.
        attempt->sent(id);
        delete attempt;
        return;
    }
    // Copied first because freeing the error frees its message, which is still needed below.
    const std::string message = error->message;
    g_error_free(error);
    // One retry at most. If both calls run into their time limit, `sent` hears of the failure
    // after about 10 + 2 + 10 = 22 seconds; until then it is told nothing.
    if (!attempt->retried) {
        std::fprintf(stderr, "提醒未能送达，稍后重试: %s: %s\n", attempt->text.summary.c_str(),
                     message.c_str());
        attempt->retried = true;
        g_timeout_add(kRetryDelayMs, on_retry, attempt);
        return;
    }
    std::fprintf(stderr, "提醒重试后仍未能送达: %s: %s\n", attempt->text.summary.c_str(), message.c_str());
    attempt->sent(std::unexpected(message));
    delete attempt;
}

gboolean NotificationClient::on_retry(gpointer data) {
    auto* attempt = static_cast<Attempt*>(data);
    attempt->client->send(attempt);
    // Makes the timer fire once. Left in place it would send the same Attempt every two seconds,
    // even after `on_reply` had deleted it.
    return G_SOURCE_REMOVE;
}

void NotificationClient::close(uint32_t id) {
    // Without a callback the outcome is not reported; the closing shows up as a NotificationClosed
    // signal, if the service sends one.
    g_dbus_connection_call(bus_, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", id),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
}

void NotificationClient::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* member, GVariant* parameters, gpointer data) {
    auto* client = static_cast<NotificationClient*>(data);
    // The type is checked before unpacking because g_variant_get requires a matching format. Ids
    // are passed on without checking that this client sent them, so the callbacks must expect
    // unknown ones.
    if (std::string_view(member) == "ActionInvoked" &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 id = 0;
        const gchar* action = nullptr;
        // "&s" borrows the text from `parameters`, so `on_action_` must copy it to keep it beyond
        // the call.
        g_variant_get(parameters, "(u&s)", &id, &action);
        client->on_action_(id, action);
    } else if (std::string_view(member) == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        client->on_closed_(id);
    }
}

bool notification_service_available(GDBusConnection* bus) {
    // Blocks the calling thread for up to two seconds per question, so about four in all. Errors
    // are not reported, only a null result.
    auto ask = [bus](const char* method, GVariant* arguments, const char* type) -> GVariant* {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE(type),
                                           G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    };
    // A running service answers at once. If none owns the name, or the question fails, it is still
    // enough that the bus can start one on demand, which the second question finds out.
    if (GVariant* owned = ask("NameHasOwner", g_variant_new("(s)", kService), "(b)")) {
        gboolean has_owner = FALSE;
        g_variant_get(owned, "(b)", &has_owner);
        g_variant_unref(owned);
        if (has_owner)
            return true;
    }
    GVariant* activatable = ask("ListActivatableNames", nullptr, "(as)");
    if (!activatable)
        return false;
    bool found = false;
    GVariantIter* names = nullptr;
    g_variant_get(activatable, "(as)", &names);
    const gchar* name = nullptr;
    // Each name is borrowed from `activatable`, which therefore is released only after the loop.
    while (g_variant_iter_next(names, "&s", &name)) {
        if (std::string_view(name) == kService)
            found = true;
    }
    g_variant_iter_free(names);
    g_variant_unref(activatable);
    return found;
}

}  // namespace kinfolio::notify
