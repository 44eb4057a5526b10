#include "shell/gtk/command_thread.h"

#include <cstring>
#include <utility>

namespace kinfolio::shell::gtk {
namespace {

void cleanse(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// The answer to a command the page sent before the shell locked the app.
constexpr const char* kLockedText = "应用已锁定";

// A command's answer on its way back to the main thread.
struct Answer {
    CommandAnswer answer;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

gboolean deliver(gpointer data) {
    auto* done = static_cast<Answer*>(data);
    if (!done->answer.ok) {
        webkit_script_message_reply_return_error_message(done->reply, done->answer.body.c_str());
    } else if (JSCValue* result = jsc_value_new_from_json(done->context, done->answer.body.c_str())) {
        webkit_script_message_reply_return_value(done->reply, result);
        g_object_unref(result);
    } else {
        webkit_script_message_reply_return_error_message(done->reply, "invalid JSON result");
    }
    return G_SOURCE_REMOVE;
}

void release(gpointer data) {
    auto* done = static_cast<Answer*>(data);
    webkit_script_message_reply_unref(done->reply);
    g_object_unref(done->context);
    delete done;
}

}  // namespace

CommandThread::CommandThread(CommandHandler& handler, Application& application)
    : handler_(handler), application_(application), thread_([this] { serve(); }) {}

CommandThread::~CommandThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    for (Job& job : queue_)
        drop(job);
}

void CommandThread::submit(std::string request, WebKitScriptMessageReply* reply, JSCContext* context) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(request), webkit_script_message_reply_ref(reply),
                             JSC_CONTEXT(g_object_ref(context)), lock_epoch_.load()});
    }
    wake_.notify_one();
}

void CommandThread::lock_now() {
    lock_epoch_.fetch_add(1);
    if (handler_)
        handler_(application_, kLockRequest);
}

void CommandThread::drop(Job& job) {
    cleanse(job.request);
    webkit_script_message_reply_unref(job.reply);
    g_object_unref(job.context);
}

void CommandThread::serve() {
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        CommandAnswer answer =
            handler_ ? handler_(application_, job.request) : CommandAnswer{false, "no command handler"};
        cleanse(job.request);
        // The reply and the context travel on to the main thread with their
        // references. An idle source, not g_main_context_invoke: that would
        // run the callback here whenever the main context is between two
        // iterations and so free to be acquired.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, deliver, new Answer{std::move(answer), job.reply, job.context},
                              release);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }
}

}  // namespace kinfolio::shell::gtk
