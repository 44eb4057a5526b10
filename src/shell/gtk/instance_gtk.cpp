// One window per data directory. The data directory's lock file decides
// which process owns it; this file is how a later start reaches the owning
// window: the window exports a "Present" method on the session bus under a
// name made from the directory, and the later start calls it.

#include <chrono>
#include <thread>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell {
namespace gtk {
namespace {

constexpr const char* kObjectPath = "/org/kinfolio/Mendora/Window";
constexpr const char* kInterface = "org.kinfolio.Mendora.Window";
constexpr const char* kIntrospection =
    "<node><interface name='org.kinfolio.Mendora.Window'><method name='Present'/></interface></node>";

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (g_strcmp0(method, "Present") == 0 && shell->window)
        gtk_window_present(GTK_WINDOW(shell->window));
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

constexpr GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {}};

}  // namespace

void serve_present_requests(Shell& shell) {
    if (shell.instance_bus_name.empty())
        return;
    if (!shell.session_bus)
        shell.session_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!shell.session_bus)
        return;  // no session bus: a later start cannot raise this window
    GDBusConnection* bus = shell.session_bus.get();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    const guint object = g_dbus_connection_register_object(bus, kObjectPath, node->interfaces[0], &kVTable,
                                                           &shell, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    if (object == 0)
        return;
    g_object_ref(bus);
    shell.ties.add([bus, object] {
        g_dbus_connection_unregister_object(bus, object);
        g_object_unref(bus);
    });
    const guint owner =
        g_bus_own_name_on_connection(bus, shell.instance_bus_name.c_str(),
                                     G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr, nullptr, nullptr, nullptr);
    shell.ties.add([owner] { g_bus_unown_name(owner); });
}

}  // namespace gtk

bool present_running_instance(const std::string& bus_name) {
    if (bus_name.empty())
        return false;
    gtk::ObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus)
        return false;
    // The owning window may still be starting (it takes the lock before it
    // has a window): ask again for a few seconds while its name is unowned.
    constexpr int kAttempts = 50;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus.get(), bus_name.c_str(), gtk::kObjectPath,
                                                      gtk::kInterface, "Present", nullptr, nullptr,
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
        if (reply) {
            g_variant_unref(reply);
            return true;
        }
        const bool not_there_yet = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN);
        g_clear_error(&error);
        if (!not_there_yet)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace kinfolio::shell
