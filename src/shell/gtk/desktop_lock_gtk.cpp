// Locks the app when the desktop locks or the machine is about to sleep,
// as the auto-lock does (lock_app_for_desktop, which honours the user's
// setting). Every source is optional; a missing bus or service changes
// nothing:
// - the session's screen saver: org.freedesktop.ScreenSaver and
//   org.gnome.ScreenSaver "ActiveChanged(true)" on the session bus, and
//   GtkApplication's "screensaver-active";
// - logind on the system bus: this session's "Lock" and the manager's
//   "PrepareForSleep(true)".
// Signals count only from the service's own well-known name, which on the
// system bus only logind may own.

#include <cctype>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kSessionPathPrefix = "/org/freedesktop/login1/session/";

bool first_argument_true(GVariant* parameters) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return false;
    gboolean value = FALSE;
    g_variant_get(parameters, "(b)", &value);
    return value;
}

void on_screen_saver_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer data) {
    if (first_argument_true(parameters))
        lock_app_for_desktop(*static_cast<Shell*>(data), "desktop");
}

void on_session_lock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                     gpointer data) {
    lock_app_for_desktop(*static_cast<Shell*>(data), "desktop");
}

void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    if (first_argument_true(parameters))
        lock_app_for_desktop(*static_cast<Shell*>(data), "sleep");
}

void on_gtk_screensaver(GObject* application, GParamSpec*, gpointer data) {
    gboolean active = FALSE;
    g_object_get(application, "screensaver-active", &active, nullptr);
    if (active)
        lock_app_for_desktop(*static_cast<Shell*>(data), "desktop");
}

// logind's object path of this session: the session id with every byte
// that is not a letter or digit (and a leading digit) written as "_xx".
// Empty when the id is not known: then a Lock of any session counts.
std::string own_session_path() {
    const char* id = g_getenv("XDG_SESSION_ID");
    if (!id || !*id)
        return {};
    std::string path = kSessionPathPrefix;
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char* c = id; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (std::isalpha(byte) || (std::isdigit(byte) && c != id)) {
            path += *c;
        } else {
            path += '_';
            path += kHex[byte >> 4];
            path += kHex[byte & 0xf];
        }
    }
    return path;
}

void on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
    // Cancelled when the Shell goes: then this ends here, before `data` is read.
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return;  // no system bus (or the Shell is gone): logind's signals are not followed
    auto* shell = static_cast<Shell*>(data);
    shell->system_bus.reset(bus);
    const std::string session = own_session_path();
    shell->ties.subscribe(bus, kLogindName, "org.freedesktop.login1.Session", "Lock",
                          session.empty() ? nullptr : session.c_str(), on_session_lock, shell);
    shell->ties.subscribe(bus, kLogindName, "org.freedesktop.login1.Manager", "PrepareForSleep", kLogindPath,
                          on_prepare_for_sleep, shell);
}

}  // namespace

void follow_desktop_lock(Shell& shell) {
    GtkApplication* application = shell.gtk_application.get();
    const gulong handler =
        g_signal_connect(application, "notify::screensaver-active", G_CALLBACK(on_gtk_screensaver), &shell);
    g_object_ref(application);
    shell.ties.add([application, handler] {
        g_signal_handler_disconnect(application, handler);
        g_object_unref(application);
    });
    if (!shell.session_bus)
        shell.session_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (shell.session_bus) {
        for (const char* service : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
            shell.ties.subscribe(shell.session_bus.get(), service, service, "ActiveChanged", nullptr,
                                 on_screen_saver_changed, &shell);
        }
    }
    GCancellable* lookup = g_cancellable_new();
    shell.ties.add([lookup] {
        g_cancellable_cancel(lookup);
        g_object_unref(lookup);
    });
    g_bus_get(G_BUS_TYPE_SYSTEM, lookup, on_system_bus, &shell);
}

}  // namespace kinfolio::shell::gtk
