// "用其他应用打开": a stored file handed to the desktop's program for its
// type, through a 0600 copy in a private 0700 directory of the user's
// runtime directory that is removed when the app exits.

#include <string>
#include <utility>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

constexpr const char* kOpenFailed = "未能用其他应用打开";

// The page's reply, held until the file has been read and handed over.
struct OpenJob {
    Shell* shell = nullptr;
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
    CommandAnswer answer;

    OpenJob(Shell* owner, WebKitScriptMessageReply* message_reply, JSCContext* message_context)
        : shell(owner),
          reply(webkit_script_message_reply_ref(message_reply)),
          context(JSC_CONTEXT(g_object_ref(message_context))) {}
    OpenJob(const OpenJob&) = delete;
    OpenJob& operator=(const OpenJob&) = delete;
    ~OpenJob() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    void fail(const std::string& why) const {
        const std::string text = std::string(kOpenFailed) + "：" + why;
        webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    void succeed() const {
        JSCValue* nothing = jsc_value_new_undefined(context);
        webkit_script_message_reply_return_value(reply, nothing);
        g_object_unref(nothing);
    }
};

// The bytes of a padded Base64 text, or nothing when it is not one.
std::optional<std::string> decoded(const std::string& text) {
    if (text.size() % 4 != 0 ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
            std::string::npos) {
        return std::nullopt;
    }
    gsize size = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &size);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    g_free(bytes);
    return out;
}

// On the main thread, with the core's answer: the copy is written and opened.
void hand_over(const OpenJob& job) {
    if (!job.answer.ok) {
        job.fail(job.answer.body);
        return;
    }
    const nlohmann::json file = nlohmann::json::parse(job.answer.body, nullptr, /*allow_exceptions=*/false);
    const auto name = file.is_object() ? file.find("file_name") : file.end();
    const auto data = file.is_object() ? file.find("data") : file.end();
    if (!file.is_object() || name == file.end() || !name->is_string() || data == file.end() ||
        !data->is_string()) {
        job.fail("附件读取结果有误");
        return;
    }
    const std::optional<std::string> bytes = decoded(data->get_ref<const std::string&>());
    if (!bytes) {
        job.fail("附件读取结果有误");
        return;
    }
    Shell& shell = *job.shell;
    if (!shell.private_copies) {
        shell.private_copies = std::make_unique<PrivateCopies>(g_get_user_runtime_dir());
    }
    const auto path = shell.private_copies->write(name->get_ref<const std::string&>(), *bytes);
    if (!path) {
        job.fail(path.error());
        return;
    }
    char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    GError* error = nullptr;
    const bool launched = uri != nullptr && g_app_info_launch_default_for_uri(uri, nullptr, &error) != FALSE;
    g_free(uri);
    if (!launched) {
        job.fail(error != nullptr ? error->message : "没有可打开此类文件的应用");
        g_clear_error(&error);
        return;
    }
    job.succeed();
}

gboolean deliver(gpointer data) {
    guarded("open attachment", FALSE, [&] {
        hand_over(*static_cast<OpenJob*>(data));
        return FALSE;
    });
    return G_SOURCE_REMOVE;
}

void release(gpointer data) {
    delete static_cast<OpenJob*>(data);
}

}  // namespace

void open_attachment(Shell& shell, WebKitScriptMessageReply* reply, JSCContext* context,
                     const std::string& id) {
    auto* job = new OpenJob(&shell, reply, context);
    const std::string request = nlohmann::json{{"cmd", "get_attachment"}, {"args", {{"id", id}}}}.dump();
    shell.command_queue->submit(request, [job](CommandAnswer answer) mutable {
        // Carried to the main loop, where the reply may be answered.
        job->answer = std::move(answer);
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, deliver, job, release);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    });
}

}  // namespace kinfolio::shell::gtk
