// The page's command answers, carried from the command thread to the main
// loop, where JavaScriptCore values may be made.

#include <utility>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

// A reply still owed to the page, with the context its result is made in;
// holds one reference to each until it goes.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    PendingReply(PendingReply&& other) noexcept
        : reply_(std::exchange(other.reply_, nullptr)), context_(std::exchange(other.context_, nullptr)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    PendingReply& operator=(PendingReply&&) = delete;
    ~PendingReply() {
        if (reply_)
            webkit_script_message_reply_unref(reply_);
        if (context_)
            g_object_unref(context_);
    }

    void answer(const CommandAnswer& answer) const {
        if (!answer.ok) {
            webkit_script_message_reply_return_error_message(reply_, answer.body.c_str());
        } else if (JSCValue* result = jsc_value_new_from_json(context_, answer.body.c_str())) {
            webkit_script_message_reply_return_value(reply_, result);
            g_object_unref(result);
        } else {
            webkit_script_message_reply_return_error_message(reply_, "invalid JSON result");
        }
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// A command's answer on its way back to the main thread.
struct Delivery {
    PendingReply reply;
    CommandAnswer answer;
};

gboolean deliver(gpointer data) {
    const auto* delivery = static_cast<Delivery*>(data);
    delivery->reply.answer(delivery->answer);
    return G_SOURCE_REMOVE;
}

void release(gpointer data) {
    delete static_cast<Delivery*>(data);
}

}  // namespace

AnswerSink answer_on_main_loop(WebKitScriptMessageReply* reply, JSCContext* context) {
    return [pending = PendingReply(reply, context)](CommandAnswer answer) mutable {
        // An idle source, not g_main_context_invoke: that would run the
        // callback here whenever the main context is between two iterations
        // and so free to be acquired.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, deliver, new Delivery{std::move(pending), std::move(answer)}, release);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    };
}

}  // namespace kinfolio::shell::gtk
