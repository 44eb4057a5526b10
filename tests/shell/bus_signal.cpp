// kinfolio-test-signal: emits one D-Bus signal as the owner of a
// well-known name, for the end-to-end tests of desktop locking (the app
// only counts signals sent from the service's own name).
//
//   kinfolio-test-signal session|system NAME PATH INTERFACE MEMBER [true|false]
//
// Takes NAME on the bus ($DBUS_SESSION_BUS_ADDRESS or
// $DBUS_SYSTEM_BUS_ADDRESS), emits MEMBER with one boolean argument (or
// none), flushes and exits 0; exits 1 when the bus or the name cannot be had.

#include <cstdio>
#include <string_view>

#include <gio/gio.h>

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: kinfolio-test-signal session|system NAME PATH INTERFACE MEMBER [true|false]\n");
        return 2;
    }
    const GBusType type = std::string_view(argv[1]) == "system" ? G_BUS_TYPE_SYSTEM : G_BUS_TYPE_SESSION;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "no bus: %s\n", error->message);
        return 1;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", argv[2], 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &error);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    if (result != 1 /* PRIMARY_OWNER */) {
        std::fprintf(stderr, "cannot own %s\n", argv[2]);
        return 1;
    }
    GVariant* arguments = argc == 7 ? g_variant_new("(b)", std::string_view(argv[6]) == "true") : nullptr;
    if (!g_dbus_connection_emit_signal(bus, nullptr, argv[3], argv[4], argv[5], arguments, &error) ||
        !g_dbus_connection_flush_sync(bus, nullptr, &error)) {
        std::fprintf(stderr, "cannot emit: %s\n", error->message);
        return 1;
    }
    g_object_unref(bus);
    return 0;
}
