#include "notify/notification_client.h"
#include "notify/reminder_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "reminders/due_reminder_store.h"

namespace kinfolio::notify {
namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// GDBus checks incoming calls against this description, so on_method_call sees only these two
// methods with these argument types. Signals are emitted without being declared here.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// A private bus (GTestDBus runs its own daemon) with a notification service
// of the test's own on one connection and the client on another.
class NotificationClientTest : public ::testing::Test {
protected:
    // Two separate connections get two unique bus names, which lets the client tell the service
    // from other senders as it would between processes.
    void SetUp() override {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        service_ = connect();
        client_bus_ = connect();
        ASSERT_NE(service_, nullptr);
        ASSERT_NE(client_bus_, nullptr);
    }
    // The client goes first, while its connection is still alive, and the object is unregistered
    // before the service connection is released. g_clear_object accepts null, so this also works
    // after a SetUp that stopped early.
    void TearDown() override {
        client_.reset();
        if (object_ != 0)
            g_dbus_connection_unregister_object(service_, object_);
        g_clear_object(&client_bus_);
        g_clear_object(&service_);
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }

    // Opens a connection of its own and gives the caller the reference. Errors are not collected:
    // a failure shows only as null, which the callers assert on.
    GDBusConnection* connect() {
        // The message bus flag makes GDBus say Hello to the daemon, which is what assigns the
        // unique name.
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        return g_dbus_connection_new_for_address_sync(g_test_dbus_get_bus_address(bus_), flags, nullptr,
                                                      nullptr, nullptr);
    }

    // Serves Notify on the service connection and takes the service's name.
    void start_service() {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        // The object is registered before the name is requested, so a call addressed to the name
        // finds a handler from the first moment. The registration keeps its own reference to the
        // interface description, so the node can be released straight after.
        object_ = g_dbus_connection_register_object(service_, kPath, node->interfaces[0], &kVTable, this,
                                                    nullptr, nullptr);
        g_dbus_node_info_unref(node);
        ASSERT_NE(object_, 0u);
        GVariant* reply = g_dbus_connection_call_sync(
            service_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", kInterface, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            nullptr);
        ASSERT_NE(reply, nullptr);
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        // With flag 4 the daemon does not queue the request behind another owner. The answer 1
        // means this connection now owns the name; anything else would send the client's calls
        // elsewhere.
        ASSERT_EQ(result, 1u);
    }

    // Both callbacks store what they hear in the fixture, so the client must not outlive it. A
    // second call builds the new client before the old one is destroyed. The closing settle puts
    // the new client's signal subscriptions in force before a test emits anything.
    void make_client() {
        client_ = std::make_unique<NotificationClient>(
            client_bus_,
            [this](uint32_t id, const std::string& action) { actions_.emplace_back(id, action); },
            [this](uint32_t id) { closed_.push_back(id); });
        settle(client_bus_);
    }

    // Sends `text` and runs the main context until the client has its answer.
    std::expected<uint32_t, std::string> notify(const reminders::NotificationText& text) {
        // The callback writes to this local by reference. That holds because the loop below does
        // not let the function return before the callback has run; if it runs inside notify
        // already, the loop is skipped.
        std::optional<std::expected<uint32_t, std::string>> answer;
        client_->notify(text,
                        [&answer](std::expected<uint32_t, std::string> sent) { answer = std::move(sent); });
        while (!answer)
            g_main_context_iteration(nullptr, TRUE);
        return *answer;
    }

    // A call the daemon answers on `connection` is handled after every
    // match rule added before it, so once it returns they are in force.
    static void settle(GDBusConnection* connection) {
        GVariant* id = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
            nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(id, nullptr);
        g_variant_unref(id);
    }

    // Sends from whichever connection is given, so a test can also play another sender. The null
    // destination makes it a broadcast, and a floating `arguments` is consumed by the emit call.
    // The flush makes sure the message has left before the next step.
    void emit(GDBusConnection* from, const char* member, GVariant* arguments) {
        ASSERT_TRUE(
            g_dbus_connection_emit_signal(from, nullptr, kPath, kInterface, member, arguments, nullptr));
        ASSERT_TRUE(g_dbus_connection_flush_sync(from, nullptr, nullptr));
    }

    // Emits a marker from the service and runs the main context until the
    // client's connection has it: every signal the service sent before it
    // has been delivered by then.
    void deliver() {
        // The method relies on messages from one sender reaching one receiver in the order sent.
        // It therefore vouches for the service's own signals, not for those of other connections.
        bool marked = false;
        const guint marker = g_dbus_connection_signal_subscribe(
            client_bus_, nullptr, kInterface, "Marker", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               gpointer data) { *static_cast<bool*>(data) = true; },
            &marked, nullptr);
        // Without this round trip the daemon could handle the marker before the match rule for it,
        // and the loop below would wait for a signal that was dropped.
        settle(client_bus_);
        emit(service_, "Marker", nullptr);
        while (!marked)
            g_main_context_iteration(nullptr, TRUE);
        // The handler points at the local `marked`, so it has to be gone before this function
        // returns.
        g_dbus_connection_signal_unsubscribe(client_bus_, marker);
    }

    // Plays the desktop service. A close request is only noted and acknowledged; a Notify is
    // counted first, then either refused or recorded and answered with an id made from the count.
    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer data) {
        auto* test = static_cast<NotificationClientTest*>(data);
        if (std::string_view(method) == "CloseNotification") {
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            test->closes_.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        // Counted before the refusal check, so calls_ holds attempts and not deliveries. The ids
        // follow it: after one refusal, the retry is call 2 and gets id 42.
        ++test->calls_;
        if (test->refusals_ > 0) {
            --test->refusals_;
            g_dbus_method_invocation_return_dbus_error(invocation, "org.kinfolio.Test.Refused", "不接收通知");
            return;
        }
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        GVariant* actions = nullptr;
        // Children 3, 4 and 5 of the Notify arguments are summary, body and actions. "&s" borrows
        // the text from `parameters`, so it is copied into the vectors before the invocation is
        // answered.
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        test->bodies_.emplace_back(body);
        actions = g_variant_get_child_value(parameters, 5);
        test->summaries_.emplace_back(summary);
        // Actions travel as a flat list of key and label in turn, so this counts strings: three
        // actions give 6.
        test->action_counts_.push_back(g_variant_n_children(actions));
        g_variant_unref(actions);
        // Ids start at 41, away from 0 and from small counts, so a test that mixes up an id and a
        // counter fails.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 40u + test->calls_));
    }

    static constexpr GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {}};

    GTestDBus* bus_ = nullptr;
    GDBusConnection* service_ = nullptr;
    GDBusConnection* client_bus_ = nullptr;
    // Zero means nothing is registered, as GDBus returns 0 only on failure. TearDown and the
    // refusal test both read it that way.
    guint object_ = 0;
    std::unique_ptr<NotificationClient> client_;
    // How many of the coming Notify calls to refuse; each refusal takes one off.
    int refusals_ = 0;
    int calls_ = 0;
    // Filled only for accepted notifications, in step with bodies_ and action_counts_, so one
    // index describes one notification in all three.
    std::vector<std::string> summaries_;
    std::vector<std::string> bodies_;
    // Ids the service was asked to close. closed_ is the opposite direction: ids the client
    // reported as closed after a signal.
    std::vector<uint32_t> closes_;
    std::vector<gsize> action_counts_;
    std::vector<std::pair<uint32_t, std::string>> actions_;
    std::vector<uint32_t> closed_;
};

// Also sent by barrier in the due list tests, which is why its summary turns up in their expected
// lists.
const reminders::NotificationText kReminder{
    .summary = "李国强 的用药时间到了",
    .body = "硝苯地平 5 mg（08:30）",
    .actions = {{"taken", "已服用"}, {"snooze", "稍后 10 分钟"}, {"skip", "跳过"}},
};

TEST_F(NotificationClientTest, ShowsTheTextWithItsActionsAndAnswersTheServicesId) {
    start_service();
    make_client();
    const auto sent = notify(kReminder);
    ASSERT_TRUE(sent) << sent.error();
    // The first Notify makes calls_ 1, and 40 + 1 is the id the client must hand back.
    EXPECT_EQ(*sent, 41u);
    EXPECT_EQ(summaries_, std::vector<std::string>{"李国强 的用药时间到了"});
    EXPECT_EQ(action_counts_, std::vector<gsize>{6});
}

TEST_F(NotificationClientTest, ARefusedNotificationIsSentOnceMoreAndEachFailureIsLogged) {
    // With one refusal the retry gets through; with two the retry is refused as well. Both cases
    // must stop at two calls, so a third attempt would fail the test.
    struct Case {
        int refusals;
        bool delivered;
        const char* logged;
    };
    for (const Case& c : {Case{1, true, "提醒未能送达，稍后重试: 李国强 的用药时间到了: "},
                          Case{2, false, "提醒重试后仍未能送达: 李国强 的用药时间到了: "}}) {
        SCOPED_TRACE(c.refusals);
        // The registration outlives the first round of the loop, and registering the same
        // interface on the same path twice would fail.
        if (object_ == 0)
            start_service();
        make_client();
        refusals_ = c.refusals;
        // Reset so that the count of 2 below covers this round alone.
        calls_ = 0;
        ::testing::internal::CaptureStderr();
        const auto sent = notify(kReminder);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(calls_, 2);
        EXPECT_EQ(sent.has_value(), c.delivered);
        if (!c.delivered) {
            // The service's own error message has to survive both in the answer and in the log.
            EXPECT_NE(sent.error().find("不接收通知"), std::string::npos) << sent.error();
        }
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("不接收通知"), std::string::npos) << log;
    }
}

TEST_F(NotificationClientTest, WithoutAServiceTheNotificationFailsAfterItsRetryAndIsNotLostSilently) {
    make_client();
    EXPECT_FALSE(notification_service_available(client_bus_));
    ::testing::internal::CaptureStderr();
    const auto sent = notify(kReminder);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sent);
    EXPECT_NE(log.find("提醒重试后仍未能送达: 李国强 的用药时间到了"), std::string::npos) << log;

    // Taking the name on the same bus must turn the availability answer around, which shows that
    // the earlier false came from the missing owner and not from a broken connection.
    start_service();
    EXPECT_TRUE(notification_service_available(client_bus_));
}

TEST_F(NotificationClientTest, HearsActionsAndClosingsFromTheServiceOnlyNotFromAnotherSender) {
    start_service();
    make_client();
    // Has its own unique name but sends on the same path and interface, so only the sender sets
    // its signals apart.
    GDBusConnection* stranger = connect();
    ASSERT_NE(stranger, nullptr);
    emit(stranger, "ActionInvoked", g_variant_new("(us)", 41u, "taken"));
    emit(service_, "ActionInvoked", g_variant_new("(us)", 42u, "skip"));
    emit(service_, "NotificationClosed", g_variant_new("(uu)", 42u, 2u));
    // A signal of the wrong shape is ignored.
    emit(service_, "ActionInvoked", g_variant_new("(s)", "taken"));
    deliver();
    g_object_unref(stranger);
    // Id 41 came from the stranger and must be absent; the malformed signal must add no second
    // entry.
    EXPECT_EQ(actions_, (std::vector<std::pair<uint32_t, std::string>>{{42u, "skip"}}));
    EXPECT_EQ(closed_, std::vector<uint32_t>{42u});
}

// The reminder service on the same bus, with doses and a recorder of the
// test's own: a dose due a minute ago is shown at start.
class ReminderServiceTest : public NotificationClientTest {
protected:
    void SetUp() override {
        NotificationClientTest::SetUp();
        start_service();
    }

    // Builds the service over the fixture's state without starting it. Due times are set relative
    // to the real clock on each call, so due_ is already a minute late when start looks.
    // `show_names` is captured by value because the lambda outlives this call.
    void make_service(bool show_names = true) {
        due_.due = reminders::Clock::now() - std::chrono::minutes(1);
        service_under_test_ = std::make_unique<ReminderService>(
            client_bus_, ReminderSources{
                             .doses = [this](reminders::Clock::time_point)
                                 -> std::expected<std::vector<reminders::DueDose>, std::string> {
                                 std::vector<reminders::DueDose> doses = extra_;
                                 // Recording anything takes due_ off the list, so a handled dose
                                 // is not offered again. A test that clears recorded_ makes it due
                                 // once more.
                                 if (recorded_.empty())
                                     doses.push_back(due_);
                                 return doses;
                             },
                             .show_medicine_names = [show_names] { return show_names; },
                             .record = [this](const reminders::DueDose& dose,
                                              std::string_view status) -> std::expected<void, std::string> {
                                 // Noted before the refusal is considered, so recorded_ holds
                                 // attempts. After a refused record the dose is thus no longer
                                 // offered, and the next Notify can only be the failure message.
                                 recorded_.emplace_back(dose.key(), status);
                                 if (refuse_record_)
                                     return std::unexpected(std::string("提醒的用药计划已不存在"));
                                 return {};
                             },
                             .due_reminders = {},
                             .remember_due_reminders = {},
                         });
        settle(client_bus_);
    }

    // Checks the condition before each blocking iteration, so a condition that already holds
    // returns without waiting for an event.
    void run_until(const std::function<bool()>& done) {
        while (!done())
            g_main_context_iteration(nullptr, TRUE);
    }

    // The key expected by the tests is built from the first two fields: "p1@2027-01-02T08:30".
    // `due` is filled in by make_service and need not agree with scheduled_at.
    reminders::DueDose due_{.medication_id = "p1",
                            .scheduled_at = "2027-01-02T08:30",
                            .due = {},
                            .member_name = "李国强",
                            .medicine_name = "硝苯地平",
                            .dose = "5 mg"};
    // Offered in addition to due_, whatever has been recorded.
    std::vector<reminders::DueDose> extra_;
    std::unique_ptr<ReminderService> service_under_test_;
    std::vector<std::pair<std::string, std::string>> recorded_;
    bool refuse_record_ = false;
};

TEST_F(ReminderServiceTest, AnActionOnItsReminderRecordsTheDoseAsTheActionSays) {
    // The action's key and the recorded status are not always the same word: "skip" is stored as
    // "skipped".
    for (const auto& [action, status] : {std::pair{"taken", "taken"}, std::pair{"skip", "skipped"}}) {
        SCOPED_TRACE(action);
        recorded_.clear();
        // calls_ keeps counting across both rounds, so the wait is for one more than before: the
        // first reminder has id 41, the second 42.
        const int shown = calls_;
        make_service();
        service_under_test_->start();
        run_until([&] { return calls_ > shown; });
        const uint32_t id = 40u + calls_;
        // Another client's notification id changes nothing.
        emit(service_, "ActionInvoked", g_variant_new("(us)", id + 100, action));
        emit(service_, "ActionInvoked", g_variant_new("(us)", id, action));
        deliver();
        EXPECT_EQ(recorded_,
                  (std::vector<std::pair<std::string, std::string>>{{"p1@2027-01-02T08:30", status}}));
        // Quiets this round's service before the next one is built on the same connection, since
        // the old one is destroyed only when make_service replaces it.
        service_under_test_->pause();
    }
    EXPECT_EQ(bodies_.front(), "硝苯地平 5 mg（08:30）");
}

TEST_F(ReminderServiceTest, ARecordThatFailsIsSaidInANotificationAndSnoozeRecordsNothing) {
    refuse_record_ = true;
    // With medicine names hidden the body must be empty, while the summary still names the member.
    make_service(false);
    service_under_test_->start();
    run_until([&] { return calls_ == 1; });
    EXPECT_EQ(summaries_.back(), "李国强 的用药时间到了");
    EXPECT_EQ(bodies_.back(), "");
    ::testing::internal::CaptureStderr();
    emit(service_, "ActionInvoked", g_variant_new("(us)", 41u, "taken"));
    deliver();
    // The second Notify is the failure message itself, sent in answer to the action on id 41.
    run_until([&] { return calls_ == 2; });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(summaries_.back(), "未能记录用药");
    EXPECT_EQ(bodies_.back(), "提醒的用药计划已不存在");
    EXPECT_NE(log.find("未能记录用药 p1@2027-01-02T08:30"), std::string::npos) << log;

    // A fresh service: 稍后 10 分钟 records nothing and shows nothing more now.
    recorded_.clear();
    refuse_record_ = false;
    make_service();
    service_under_test_->start();
    // Call 3 is the new service showing the same dose again, possible because recorded_ was
    // cleared; its id is 43.
    run_until([&] { return calls_ == 3; });
    emit(service_, "ActionInvoked", g_variant_new("(us)", 43u, "snooze"));
    deliver();
    EXPECT_TRUE(recorded_.empty());
    EXPECT_EQ(calls_, 3);
}

TEST_F(ReminderServiceTest, PauseWithdrawsTheRemindersShownAndResumeShowsNothingDueBeforeIt) {
    make_service();
    service_under_test_->start();
    run_until([&] { return calls_ == 1; });
    // The reply with id 41 left before this marker does, so the reminder service gets to learn the
    // id that pause has to withdraw.
    deliver();
    service_under_test_->pause();
    run_until([&] { return !closes_.empty(); });
    EXPECT_EQ(closes_, std::vector<uint32_t>{41u});
    // Its action, should it still come, is no longer this service's.
    emit(service_, "ActionInvoked", g_variant_new("(us)", 41u, "taken"));
    deliver();
    EXPECT_TRUE(recorded_.empty());
    // A dose that came due while paused (after the last check) was the
    // other process's to show.
    reminders::DueDose while_paused = due_;
    // A different medication gives a different key, so the dose cannot be passed over as one
    // already shown.
    while_paused.medication_id = "p2";
    while_paused.due = reminders::Clock::now();
    extra_ = {while_paused};
    service_under_test_->resume();
    deliver();
    // due_ is still offered too, as nothing was recorded, so the count also proves that resume
    // does not repeat the reminder withdrawn by pause.
    EXPECT_EQ(calls_, 1);
}

// The due list's reminders from a database of the test's own, on a fixed
// "today": a week before 李小宝's second 乙肝 dose (due 2027-01-09).
class DueReminderServiceTest : public NotificationClientTest {
protected:
    // The member is born on 2026-12-09, which puts the dose due at one month on 2027-01-09, seven
    // days after kToday.
    void SetUp() override {
        NotificationClientTest::SetUp();
        start_service();
        gchar* folder = g_dir_make_tmp("kinfolio-due-XXXXXX", nullptr);
        ASSERT_NE(folder, nullptr);
        folder_ = folder;
        g_free(folder);
        auto opened = Database::open((folder_ / "kinfolio.db").string());
        ASSERT_TRUE(opened) << opened.error().describe();
        database_ = std::move(*opened);
        ASSERT_TRUE(database_->create_member({"c1", "李小宝", "male", "2026-12-09", "child", true, "t"}));
    }
    // The services go first because their callbacks read the database, and the database is closed
    // before its folder is removed. The error code overload keeps a failed removal from throwing.
    // The bus comes down last.
    void TearDown() override {
        services_.clear();
        database_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        NotificationClientTest::TearDown();
    }

    // A service reading and remembering as the processes do, started.
    void start_due_service() {
        // Services are added and kept, so a paused one stays alive beside its successor. No doses
        // are offered, so the due list is the only source of reminders here.
        services_.push_back(std::make_unique<ReminderService>(
            client_bus_,
            ReminderSources{
                .doses = [](reminders::Clock::time_point)
                    -> std::expected<std::vector<reminders::DueDose>, std::string> { return {}; },
                .show_medicine_names = [this] { return show_names_; },
                .record = [](const reminders::DueDose&,
                             std::string_view) -> std::expected<void, std::string> { return {}; },
                .due_reminders =
                    [this](reminders::Clock::time_point) -> std::expected<PendingDueReminders, std::string> {
                    // The clock argument is ignored in favour of kToday, so the result does not
                    // depend on the day the test runs.
                    auto pending = reminders::pending_due_reminders(*database_, kToday);
                    if (!pending)
                        return std::unexpected(pending.error().display());
                    return PendingDueReminders{kToday, std::move(*pending)};
                },
                .remember_due_reminders = [this](const std::vector<reminders::DueReminder>& shown)
                    -> std::expected<void, std::string> {
                    // Stands for a store that cannot be written. Nothing reaches the database, so
                    // the items stay pending.
                    if (refuse_remember_)
                        return std::unexpected(std::string("Mendora 窗口正在使用数据库"));
                    const Result<void> remembered =
                        reminders::remember_due_reminders(*database_, shown, kToday);
                    if (!remembered)
                        return std::unexpected(remembered.error().display());
                    return {};
                },
            }));
        settle(client_bus_);
        services_.back()->start();
    }

    // A notification of the test's own sent after everything the services
    // sent so far: once the service has it, it has had theirs.
    void barrier() {
        // The client shares client_bus_ with the services. That shared connection is what puts
        // this notification behind theirs.
        if (!client_)
            make_client();
        ASSERT_TRUE(notify(kReminder));
    }

    static constexpr calendar::Date kToday{2027, 1, 2};
    std::filesystem::path folder_;
    std::unique_ptr<Database> database_;
    std::vector<std::unique_ptr<ReminderService>> services_;
    bool show_names_ = true;
    bool refuse_remember_ = false;
};

TEST_F(DueReminderServiceTest, ADueItemIsShownOnceAndNotAgainByTheNextProcess) {
    start_due_service();
    barrier();
    // One due item and the barrier's own notification; a repeated item would make it three.
    ASSERT_EQ(summaries_.size(), 2u);
    EXPECT_EQ(summaries_[0], "李小宝 的接种即将到期");
    EXPECT_EQ(bodies_[0], "乙肝疫苗 第2剂（2027-01-09）");
    EXPECT_EQ(action_counts_[0], 0u);

    // Another process (a restart, or the background mode after the window)
    // on the same data finds it shown.
    services_.front()->pause();
    // The new service has no memory of its own of the first one, so only the database can tell it
    // that the item was shown.
    start_due_service();
    barrier();
    EXPECT_EQ(summaries_,
              (std::vector<std::string>{"李小宝 的接种即将到期", kReminder.summary, kReminder.summary}));
}

TEST_F(DueReminderServiceTest, NotRememberedMeansNotShownAndStillPendingForTheNextCheck) {
    refuse_remember_ = true;
    show_names_ = false;
    ::testing::internal::CaptureStderr();
    start_due_service();
    barrier();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The barrier alone got through: remembering comes before showing, and its failure holds the
    // reminder back.
    EXPECT_EQ(summaries_, std::vector<std::string>{kReminder.summary});
    EXPECT_NE(log.find("未能记下待办提醒"), std::string::npos) << log;

    refuse_remember_ = false;
    services_.front()->pause();
    start_due_service();
    barrier();
    EXPECT_EQ(summaries_,
              (std::vector<std::string>{kReminder.summary, "李小宝 的接种即将到期", kReminder.summary}));
    // Index 1 is the item shown after the first barrier. Its body is empty because show_names_ is
    // still false.
    EXPECT_EQ(bodies_[1], "");
}

}  // namespace
}  // namespace kinfolio::notify
