// Locking the app from the shell's side: when the web process dies, when
// the desktop locks, when the machine goes to sleep. The core is locked
// with its own "lock" command (the same path as the page's auto-lock), then
// the page hears the window event "kinfolio-lock" with the reason and shows
// its lock screen.

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

constexpr std::string_view kSettingsRequest = R"({"cmd":"get_settings","args":{}})";
// A data command, refused while the core is locked: the cheapest way to
// learn whether there is anything left to lock.
constexpr std::string_view kUnlockedProbe = R"({"cmd":"get_all_members","args":{}})";

void lock_core(Shell& shell) {
    if (shell.command_thread)
        shell.command_thread->lock_now();
}

void tell_page_locked(Shell& shell, const std::string& reason) {
    if (!shell.view || !view_on_page_origin(shell))
        return;
    const std::string script = "window.dispatchEvent(new CustomEvent(\"kinfolio-lock\", {detail: {reason: " +
                               nlohmann::json(reason).dump() + "}}));";
    webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (event != WEBKIT_LOAD_FINISHED || shell->pending_lock_reason.empty())
        return;
    const std::string reason = std::exchange(shell->pending_lock_reason, {});
    tell_page_locked(*shell, reason);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // Whatever the page held (an unlocked session, an open editor) is gone
    // with its process; the core must not stay unlocked behind a dead view.
    lock_core(*shell);
    shell->pending_lock_reason = "web-process";
    webkit_web_view_load_uri(view, shell->entry_url.c_str());
}

}  // namespace

void lock_app(Shell& shell, const std::string& reason) {
    lock_core(shell);
    tell_page_locked(shell, reason);
}

void lock_app_for_desktop(Shell& shell, const std::string& reason) {
    if (!shell.command_handler)
        return;
    // Several sources may report one desktop lock: only an unlocked core is
    // locked (and the page told) again.
    if (!shell.command_handler(shell.application, kUnlockedProbe).ok)
        return;
    const CommandAnswer settings = shell.command_handler(shell.application, kSettingsRequest);
    if (!settings.ok)
        return;
    const nlohmann::json parsed = nlohmann::json::parse(settings.body, nullptr, false);
    if (parsed.is_object()) {
        const auto setting = parsed.find("lock_on_desktop_lock");
        if (setting != parsed.end() && setting->is_boolean() && !setting->get<bool>())
            return;
    }
    lock_app(shell, reason);
}

void recover_from_web_process_crash(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
}

}  // namespace kinfolio::shell::gtk
