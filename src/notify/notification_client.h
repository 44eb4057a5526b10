#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include <gio/gio.h>

#include "reminders/reminder_text.h"

namespace kinfolio::notify {

// A client of the desktop's notification service (the
// org.freedesktop.Notifications interface) on a D-Bus connection, through
// GDBus directly. GNotification is not used: it needs an installed desktop
// file and an activatable application id, and it would deliver the actions
// to the application through GApplication, which neither the window (whose
// single instance is kept by the data directory's lock) nor the background
// mode is built on.
//
// Every call is asynchronous on the thread-default main context; callbacks
// run there. A notification that the service refuses (or that finds no
// service) is sent once more after a short wait; a second failure is
// written to standard error with the notification's summary, and `sent`
// hears it. The client must outlive the main loop's dispatch of its calls:
// it is made once and kept until the process ends.
class NotificationClient {
public:
    using Sent = std::function<void(std::expected<uint32_t, std::string>)>;
    using ActionInvoked = std::function<void(uint32_t id, const std::string& action)>;
    using Closed = std::function<void(uint32_t id)>;

    NotificationClient(GDBusConnection* bus, ActionInvoked on_action, Closed on_closed);
    ~NotificationClient();
    NotificationClient(const NotificationClient&) = delete;
    NotificationClient& operator=(const NotificationClient&) = delete;

    // Shows `text`; it stays until the user acts on it or closes it.
    void notify(const reminders::NotificationText& text, Sent sent);
    // Withdraws a notification shown by this client.
    void close(uint32_t id);

private:
    struct Attempt;
    void send(Attempt* attempt);
    static void on_reply(GObject* source, GAsyncResult* result, gpointer data);
    static gboolean on_retry(gpointer data);
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                          GVariant* parameters, gpointer data);

    GDBusConnection* bus_;
    ActionInvoked on_action_;
    Closed on_closed_;
    guint action_subscription_ = 0;
    guint closed_subscription_ = 0;
};

// Whether a notification service is on `bus` now or can be started by it.
bool notification_service_available(GDBusConnection* bus);

}  // namespace kinfolio::notify
