// Locking the app from the shell's side: when the web process dies, when
// the desktop locks, when the machine goes to sleep. The core is locked at
// once through the command queue (LockHooks::lock, which waits for nothing),
// then the page hears the window event "kinfolio-lock" with the reason and
// shows its lock screen.

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

// Whether the core was unlocked.
bool lock_core(Shell& shell) {
    return shell.command_queue && shell.command_queue->lock_now();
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
    if (shell.lock_hooks.locks_with_desktop && !shell.lock_hooks.locks_with_desktop(shell.application))
        return;
    // The core is locked whatever it is doing (an unlock deriving its key
    // is refused); several sources may report one desktop lock, so only
    // the lock that found the core unlocked tells the page.
    if (lock_core(shell))
        tell_page_locked(shell, reason);
}

void recover_from_web_process_crash(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
}

}  // namespace kinfolio::shell::gtk
