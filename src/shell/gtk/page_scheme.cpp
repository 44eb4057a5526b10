// The "app" scheme: serves the embedded page files from memory, HTML with
// the Content-Security-Policy header.

#include <libsoup/soup.h>

#include "shell/gtk/gtk_shell.h"
#include "shell/url_rules.h"

namespace kinfolio::shell::gtk {
namespace {

void finish(WebKitURISchemeRequest* request, guint status, const char* reason, std::string_view content_type,
            std::string body, const std::string* policy) {
    // The stream reads the decompressed text in place; the string is freed
    // with the bytes, so a page file is never copied once more.
    auto* owned = new std::string(std::move(body));
    const gsize size = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    ObjectRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    ObjectRef<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    const std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // Replacing the headers drops the content type set above from what the
    // page sees (fetch().headers): send it as a header too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (policy)
        soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_app_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* shell = static_cast<const Shell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // Only the page's own host is served; app://anything-else/ is not ours.
    if (!uri || !std::string_view(uri).starts_with(kAppOrigin)) {
        finish(request, 404, "Not Found", "text/plain; charset=utf-8", "not found", nullptr);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    const Asset* asset = find_asset(shell->context.assets, path ? path : "/");
    if (!asset) {
        finish(request, 404, "Not Found", "text/plain; charset=utf-8", "not found", nullptr);
        return;
    }
    std::optional<std::string> body = decompress(*asset);
    if (!body) {
        finish(request, 500, "Internal Server Error", "text/plain; charset=utf-8", "corrupt asset", nullptr);
        return;
    }
    const std::string* policy =
        is_html(asset->content_type) ? &shell->context.content_security_policy : nullptr;
    finish(request, 200, "OK", asset->content_type, std::move(*body), policy);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
    const bool served = guarded("page request", false, [&] {
        serve_app_request(request, data);
        return true;
    });
    if (!served) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "internal error");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

}  // namespace

void register_page_scheme(Shell& shell, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "app", on_app_request, &shell, nullptr);
    // Secure: the page gets a secure context (crypto.randomUUID, modules).
    // CORS-enabled: module scripts with crossorigin and same-origin fetch work.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace kinfolio::shell::gtk
