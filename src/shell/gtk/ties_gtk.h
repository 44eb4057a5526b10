#pragma once

// Internal to the GTK backend: taking back what was handed a pointer.

#include <functional>
#include <utility>
#include <vector>

#include <gio/gio.h>

namespace kinfolio::shell::gtk {

// What was handed the Shell's address outside the objects the Shell owns
// (D-Bus signal subscriptions, an exported object, an owned bus name, a bus
// lookup still running), with how to take it back. Each is taken back, the
// last added first, when this goes, so none of them can call into a Shell
// that no longer exists.
class Ties {
public:
    Ties() = default;
    Ties(const Ties&) = delete;
    Ties& operator=(const Ties&) = delete;
    ~Ties() {
        while (!undo_.empty()) {
            undo_.back()();
            undo_.pop_back();
        }
    }

    void add(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

    // Subscribes `callback` (with the Shell as its data) and ties the
    // subscription. Arguments as g_dbus_connection_signal_subscribe's.
    void subscribe(GDBusConnection* bus, const char* sender, const char* interface, const char* member,
                   const char* path, GDBusSignalCallback callback, gpointer data) {
        const guint id = g_dbus_connection_signal_subscribe(
            bus, sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, callback, data, nullptr);
        g_object_ref(bus);
        add([bus, id] {
            g_dbus_connection_signal_unsubscribe(bus, id);
            g_object_unref(bus);
        });
    }

private:
    std::vector<std::function<void()>> undo_;
};

}  // namespace kinfolio::shell::gtk
