// WebDriver support for the test-only executable: a session started by
// WebKitWebDriver drives the one existing view.

#include <cstdio>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

// Once automation is allowed, each session the context announces is given the application's name
// and version, and its request for a web view is answered with the Shell's existing view, so no
// second one is created.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    const auto* shell = static_cast<const Shell*>(data);
    unsigned major = 0, minor = 0, micro = 0;
    // Parts the version text lacks keep their 0: "2.5" gives 2, 5, 0, and text without a leading
    // number gives 0, 0, 0.
    std::sscanf(shell->context.config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->context.config.product_name.c_str());
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(Shell& shell, WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // The handlers get the Shell as a bare pointer, so it must outlive their signals.
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
}

}  // namespace kinfolio::shell::gtk
