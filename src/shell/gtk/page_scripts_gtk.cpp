// The command bridge and the link opener: user scripts injected into the
// page and the native handlers of the messages they post.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.h"
#include "shell/page_requests.h"
#include "shell/page_scripts.h"
#include "shell/url_rules.h"

namespace kinfolio::shell::gtk {
namespace {

constexpr const char* kForeignPageError = "命令被拒绝：当前页面不是应用自己的页面";
constexpr const char* kMalformedMessage = "命令被拒绝：消息不是文本";
constexpr const char* kForeignFrameError = "命令被拒绝：消息不是来自应用页面的顶层框架";

}  // namespace

std::optional<std::string> bridge_message_text(const Shell& shell, JSCValue* message) {
    if (!jsc_value_is_string(message))
        return std::nullopt;
    char* text = jsc_value_to_string(message);
    const std::size_t length = std::strlen(text);
    std::optional<std::string> body;
    try {
        body = strip_bridge_token(std::string_view(text, length), shell.bridge_token);
    } catch (...) {
        explicit_bzero(text, length);
        g_free(text);
        throw;
    }
    explicit_bzero(text, length);
    g_free(text);
    return body;
}

gboolean answer_guarded(const char* where, WebKitScriptMessageReply* reply,
                        const std::function<void()>& body) {
    const bool answered = guarded(where, false, [&] {
        body();
        return true;
    });
    if (!answered)
        webkit_script_message_reply_return_error_message(reply, "内部错误");
    return TRUE;
}

namespace {

// A reply is required for every message with a reply; errors reject the
// page's Promise with an Error whose message is `text`.
void reply_error(WebKitScriptMessageReply* reply, const std::string& text) {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    return answer_guarded("command message", reply, [&] {
        // The handler is told nothing about the sender: answer only while the
        // view is on the app's own page, never after it has gone elsewhere.
        if (!view_on_page_origin(*shell)) {
            reply_error(reply, kForeignPageError);
            return;
        }
        if (!jsc_value_is_string(message)) {
            reply_error(reply, kMalformedMessage);
            return;
        }
        std::optional<std::string> request = bridge_message_text(*shell, message);
        if (!request) {
            reply_error(reply, kForeignFrameError);
            return;
        }
        // Answered from the command thread once the command has run.
        shell->command_queue->submit(std::move(*request),
                                     answer_on_main_loop(reply, jsc_value_get_context(message)));
    });
}

const WindowGrant* grant_for(const Shell& shell) {
    for (const WindowGrant& grant : shell.context.grants) {
        if (grant.window_label == shell.context.config.window.label)
            return &grant;
    }
    return nullptr;
}

void open_link(const Shell& shell, JSCValue* message, WebKitScriptMessageReply* reply) {
    const WindowGrant* grant = grant_for(shell);
    const std::optional<std::string> text =
        view_on_page_origin(shell) && grant ? bridge_message_text(shell, message) : std::nullopt;
    if (!text) {
        reply_error(reply, "open refused");
        return;
    }
    const std::string& url = *text;
    // Only http, https, mailto and tel leave the window; file:, custom
    // schemes and everything else could start arbitrary handlers.
    if (!link_scheme_allowed(url, grant->link_opener_schemes)) {
        reply_error(reply, "open refused: scheme not allowed");
        return;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        const std::string reason = error ? error->message : "unknown error";
        std::fprintf(stderr, "cannot open %s: %s\n", url.c_str(), reason.c_str());
        g_clear_error(&error);
        reply_error(reply, "open failed: " + reason);
        return;
    }
    JSCValue* done = jsc_value_new_null(jsc_value_get_context(message));
    webkit_script_message_reply_return_value(reply, done);
    g_object_unref(done);
}

gboolean on_open_url_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    return answer_guarded("link message", reply, [&] { open_link(*shell, message, reply); });
}

// Adds `function_source` (a function of the bridge token) called with the
// token, at document start, to the top frame only.
void add_script(const Shell& shell, WebKitUserContentManager* manager, std::string_view function_source) {
    const std::string source =
        "(" + std::string(function_source) + ")(" + nlohmann::json(shell.bridge_token).dump() + ");";
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

void add_handler(Shell& shell, WebKitUserContentManager* manager, std::string_view name, GCallback callback) {
    const std::string signal = "script-message-with-reply-received::" + std::string(name);
    g_signal_connect(manager, signal.c_str(), callback, &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, std::string(name).c_str(),
                                                                           nullptr);
}

}  // namespace

void install_page_scripts(Shell& shell, WebKitUserContentManager* manager) {
    add_handler(shell, manager, kCommandHandlerName, G_CALLBACK(on_command_message));
    add_script(shell, manager, kBridgeScript);
    if (shell.link_opener) {
        add_handler(shell, manager, kOpenUrlHandlerName, G_CALLBACK(on_open_url_message));
        add_script(shell, manager, kLinkScript);
    }
    install_shell_actions(shell, manager);
    add_script(shell, manager, kShellActionsScript);
}

}  // namespace kinfolio::shell::gtk
