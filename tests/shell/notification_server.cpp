// kinfolio-test-notifications: a small desktop notification service for the
// end-to-end tests of reminders. It owns org.freedesktop.Notifications on
// the session bus ($DBUS_SESSION_BUS_ADDRESS) and writes one JSON line per
// event to LOG:
//
//   {"event":"notify","id":1,"sender":":1.7","app_name":...,"summary":...,"body":...,"actions":[...]}
//   {"event":"close","id":1,"sender":":1.7"}
//
// Commands read from standard input, one per line:
//
//   invoke ID ACTION   emits ActionInvoked(ID, ACTION), then NotificationClosed(ID, 2)
//   fail N             answers the next N Notify calls with an error
//
// Prints "ready" on standard output once the name is owned; exits 1 when it
// cannot be had, 0 when standard input ends.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// GDBus turns away methods and argument types not described here before on_method_call runs. This
// is why its last branch can take whatever is left to be GetServerInformation.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "</interface></node>";

// One instance lives in main and is handed to both callbacks as their data pointer, so it must
// stay in place until the loop ends. Everything runs on that loop, so no locking is needed.
struct Server {
    GDBusConnection* bus = nullptr;
    GMainLoop* loop = nullptr;
    std::ofstream log;
    // Starts at 1 because 0 is not a valid notification id; in a Notify call it means that nothing
    // is replaced.
    guint32 next_id = 1;
    int failures_left = 0;
};

// dump escapes line breaks inside texts, which keeps one event on one line. The flush lets a test
// that follows the file see the event at once.
void write_event(Server& server, const nlohmann::json& event) {
    server.log << event.dump() << "\n";
    server.log.flush();
}

// Broadcasts the signal and waits until it is written out, so the "done" line printed after a
// command comes after its signals were sent.
void emit(Server& server, const char* member, GVariant* arguments) {
    g_dbus_connection_emit_signal(server.bus, nullptr, kPath, kInterface, member, arguments, nullptr);
    g_dbus_connection_flush_sync(server.bus, nullptr, nullptr);
}

void on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    Server& server = *static_cast<Server*>(data);
    const std::string name = method;
    if (name == "Notify") {
        // A refused call uses up no id and is logged as "refused" with its sender, so a test can
        // count attempts as well as deliveries.
        if (server.failures_left > 0) {
            --server.failures_left;
            write_event(server, {{"event", "refused"}, {"sender", sender}});
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.Notifications.Error.Test",
                                                       "refused by the test");
            return;
        }
        const gchar *app_name = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        GVariantIter* actions = nullptr;
        GVariant* hints = nullptr;
        // The "&s" texts are borrowed from `parameters`, while the actions iterator and the hints
        // are owned here and released below.
        g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &replaces, &icon, &summary, &body,
                      &actions, &hints, &timeout);
        nlohmann::json action_list = nlohmann::json::array();
        const gchar* action = nullptr;
        // The list stays flat, key and label in turn, just as it was sent.
        while (g_variant_iter_next(actions, "&s", &action))
            action_list.push_back(action);
        g_variant_iter_free(actions);
        g_variant_unref(hints);
        // A fresh id is given even when the caller names one to replace: the first accepted call
        // gets 1, the next 2.
        const guint32 id = server.next_id++;
        // Logged before the reply, so once the caller has its id the line is already in the file.
        write_event(server, {{"event", "notify"},
                             {"id", id},
                             {"sender", sender},
                             {"app_name", app_name},
                             {"summary", summary},
                             {"body", body},
                             {"actions", action_list},
                             {"expire_timeout", timeout}});
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (name == "CloseNotification") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        write_event(server, {{"event", "close"}, {"id", id}, {"sender", sender}});
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // Follows the reply, with reason 3, the standard's value for a notification closed by this
        // call. No list of open notifications is kept, so the signal goes out for whatever id was
        // asked.
        emit(server, "NotificationClosed", g_variant_new("(uu)", id, 3u));
    } else if (name == "GetCapabilities") {
        const gchar* capabilities[] = {"actions", "body", nullptr};
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(@as)", g_variant_new_strv(capabilities, -1)));
    } else {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(ssss)", "kinfolio-test", "kinfolio", "1", "1.2"));
    }
}

constexpr GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {}};

// Handles one command line for each wake-up. End of input or a read error stops the loop and
// removes the watch, which is the normal way for the program to finish.
gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    Server& server = *static_cast<Server*>(data);
    gchar* line = nullptr;
    const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_main_loop_quit(server.loop);
        return G_SOURCE_REMOVE;
    }
    std::istringstream words(line ? line : "");
    g_free(line);
    std::string command;
    words >> command;
    if (command == "invoke") {
        guint32 id = 0;
        std::string action;
        // Split at white space, so an action key must be a single word. "invoke 3 taken" emits
        // ActionInvoked(3, "taken") and then NotificationClosed(3, 2).
        words >> id >> action;
        emit(server, "ActionInvoked", g_variant_new("(us)", id, action.c_str()));
        emit(server, "NotificationClosed", g_variant_new("(uu)", id, 2u));
    } else if (command == "fail") {
        // Sets the count and does not add to it: "fail 2" followed by "fail 1" leaves one refusal.
        words >> server.failures_left;
    }
    // Printed after the command has taken effect, so a test can wait for this line before its next
    // step. Unknown and empty commands are acknowledged too.
    std::printf("done %s\n", command.c_str());
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kinfolio-test-notifications LOG\n");
        return 2;
    }
    Server server;
    // Appends, so events from an earlier run on the same file are kept.
    server.log.open(argv[1], std::ios::app);
    GError* error = nullptr;
    server.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!server.bus) {
        std::fprintf(stderr, "no bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // Registered before the name is requested, so a client that sees the name owned also finds the
    // object.
    g_dbus_connection_register_object(server.bus, kPath, node->interfaces[0], &kVTable, &server, nullptr,
                                      nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        server.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // Stays 0 when the call itself fails, so one check below covers both a failed call and a name
    // held by someone else.
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    if (result != 1 /* PRIMARY_OWNER */) {
        std::fprintf(stderr, "cannot own org.freedesktop.Notifications\n");
        return 1;
    }
    server.loop = g_main_loop_new(nullptr, FALSE);
    GIOChannel* input = g_io_channel_unix_new(0);
    // G_IO_HUP is watched as well, so a closed pipe wakes on_input even when no data is left to
    // read.
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &server);
    // Comes last before the loop: by now the name is owned and the input is watched. The flush
    // matters because standard output to a pipe is buffered in blocks.
    std::printf("ready\n");
    std::fflush(stdout);
    g_main_loop_run(server.loop);
    g_dbus_node_info_unref(node);
    return 0;
}
