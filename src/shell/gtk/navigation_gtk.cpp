// Keeps the view on the app's own page: navigation and new windows go only
// to the page's origin and to Blob URLs it created (a Blob <a download>
// arrives first as a navigation to its blob: URL). A Blob URL is never shown
// as the whole view, though: its content is not the app's page, and the
// page's policy and bridge checks assume they are. Downloads of Blobs do not
// reach the response decision as the view's main resource, so they stay
// allowed. window.open() never
// reaches decide-policy; it goes to the view's "create" signal, which has
// no handler, so no window opens.

#include <optional>

#include "shell/gtk/gtk_shell.h"
#include "shell/url_rules.h"

namespace kinfolio::shell::gtk {
namespace {

// A response that would replace the whole view with a Blob URL's content.
bool blob_shown_as_view(WebKitPolicyDecision* decision) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
        return false;
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
    return uri && std::string_view(uri).starts_with("blob:");
}

gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        if (!blob_shown_as_view(decision))
            return FALSE;  // WebKit's default: show, or download
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    const auto* shell = static_cast<const Shell*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && navigation_allowed(uri, shell->page_origin))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    const auto decided = guarded("navigation", std::optional<gboolean>(), [&] {
        return std::optional<gboolean>(decide_policy(decision, type, data));
    });
    if (decided)
        return *decided;
    webkit_policy_decision_ignore(decision);  // a decision that fails is a refusal
    return TRUE;
}

}  // namespace

void guard_navigation(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
}

}  // namespace kinfolio::shell::gtk
