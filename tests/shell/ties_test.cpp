#include "shell/gtk/ties_gtk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinfolio::shell::gtk {
namespace {

constexpr const char* kInterface = "org.kinfolio.Test";

// A private bus (GTestDBus runs its own daemon) with two connections: one
// subscribes, the other emits.
class TiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        receiver_ = connect();
        sender_ = connect();
        ASSERT_NE(receiver_, nullptr);
        ASSERT_NE(sender_, nullptr);
    }
    void TearDown() override {
        g_clear_object(&receiver_);
        g_clear_object(&sender_);
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }

    GDBusConnection* connect() {
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        return g_dbus_connection_new_for_address_sync(g_test_dbus_get_bus_address(bus_), flags, nullptr,
                                                      nullptr, nullptr);
    }

    void emit(const char* member) {
        ASSERT_TRUE(g_dbus_connection_emit_signal(sender_, nullptr, "/org/kinfolio/Test", kInterface, member,
                                                  nullptr, nullptr));
        ASSERT_TRUE(g_dbus_connection_flush_sync(sender_, nullptr, nullptr));
    }

    // A subscription's match rule reaches the bus daemon asynchronously; a
    // call the daemon answers on the same connection is handled after it,
    // so once it returns every rule added before is in force.
    void settle_matches() {
        GVariant* id = g_dbus_connection_call_sync(receiver_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(id, nullptr);
        g_variant_unref(id);
    }

    // Emits "Ping", then "Marker", and runs the main context until the
    // marker has arrived: every "Ping" delivered to a subscriber has been by
    // then (one sender's signals arrive in order).
    void ping_and_settle() {
        bool marked = false;
        const guint marker = g_dbus_connection_signal_subscribe(
            receiver_, nullptr, kInterface, "Marker", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               gpointer data) { *static_cast<bool*>(data) = true; },
            &marked, nullptr);
        settle_matches();
        emit("Ping");
        emit("Marker");
        while (!marked)
            g_main_context_iteration(nullptr, TRUE);
        g_dbus_connection_signal_unsubscribe(receiver_, marker);
    }

    static void count(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                      gpointer data) {
        ++*static_cast<int*>(data);
    }

    GTestDBus* bus_ = nullptr;
    GDBusConnection* receiver_ = nullptr;
    GDBusConnection* sender_ = nullptr;
};

TEST_F(TiesTest, ASubscriptionTiedIsRemovedWhenTheTiesGo) {
    int pings = 0;
    {
        Ties ties;
        ties.subscribe(receiver_, nullptr, kInterface, "Ping", nullptr, count, &pings);
        ping_and_settle();
        EXPECT_EQ(pings, 1);
    }
    ping_and_settle();
    EXPECT_EQ(pings, 1);
}

TEST(TiesOrderTest, TakesBackTheLastAddedFirst) {
    std::vector<int> order;
    {
        Ties ties;
        for (int i = 0; i < 3; ++i)
            ties.add([&order, i] { order.push_back(i); });
        EXPECT_TRUE(order.empty());
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace kinfolio::shell::gtk
