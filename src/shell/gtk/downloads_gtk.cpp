// Downloads (the backup and CSV files the page saves through a Blob <a
// download>): saved where the user chooses in the save dialog, which opens
// in the download folder (else the home folder), never over an existing
// file unless the user agreed to replace it. The outcome is written to
// standard error when it fails and told to the page as a "kinfolio-download"
// event either way (a cancelled dialog as cancelled).

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <nlohmann/json.hpp>

#include "shell/download_names.h"
#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

constexpr const char* kFailedKey = "kinfolio-download-failed";

void report_failure(Shell& shell, const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "download of %s failed: %s\n", name.c_str(), reason.c_str());
    tell_download_outcome(shell, {{"ok", false}, {"name", name}, {"error", reason}});
}

// Sets where the download goes (choose_save_location), or cancels it and
// says why: a cancelled dialog is reported as cancelled, not as a failure.
void decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const std::string name = safe_download_name(suggested ? suggested : "");
    const auto choice = choose_save_location(*shell, name, "保存文件");
    if (!choice || choice->kind == SaveChoice::Kind::Cancelled) {
        g_object_set_data(G_OBJECT(download), kFailedKey, GINT_TO_POINTER(1));
        if (choice)
            tell_download_outcome(*shell, {{"ok", false}, {"cancelled", true}, {"name", name}});
        else
            report_failure(*shell, name, choice.error());
        webkit_download_cancel(download);
        return;
    }
    char* uri = g_filename_to_uri(choice->path.c_str(), nullptr, nullptr);
    // Unless the user agreed to replace a file there, a name taken between
    // the check and the write makes the download fail (and be reported)
    // instead of replacing the other file.
    webkit_download_set_allow_overwrite(download, choice->may_replace ? TRUE : FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
    const bool decided = guarded("download", false, [&] {
        decide_destination(download, suggested, data);
        return true;
    });
    if (!decided)
        webkit_download_cancel(download);
    return TRUE;
}

// The download's file path (its destination is a file: URI), or empty.
std::filesystem::path destination_path(WebKitDownload* download) {
    const char* destination = webkit_download_get_destination(download);
    char* path = destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    std::filesystem::path result = path ? path : "";
    g_free(path);
    return result;
}

// True when the folder has no room left for the download: less free space
// than its size (when known), or none at all. WebKit reports a write that
// ran out of space only as a cancelled load.
bool folder_full(const std::filesystem::path& folder, WebKitDownload* download) {
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0)
        return false;
    const unsigned long long free_bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 size = response ? webkit_uri_response_get_content_length(response) : 0;
    return free_bytes == 0 || (size > 0 && free_bytes < size);
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
    if (g_object_get_data(G_OBJECT(download), kFailedKey))
        return;  // already reported
    g_object_set_data(G_OBJECT(download), kFailedKey, GINT_TO_POINTER(1));
    const std::filesystem::path path = destination_path(download);
    const std::string name = path.empty() ? "download" : path.filename().string();
    std::string reason = error ? error->message : "unknown error";
    if (folder_full(path.parent_path(), download)) {
        reason = "下载文件夹已满，无法保存 " + name + "（" + path.parent_path().string() + "）";
    }
    report_failure(*static_cast<Shell*>(data), name, reason);
}

void on_finished(WebKitDownload* download, gpointer data) {
    // "finished" also follows "failed"; only a download that did not fail
    // was saved.
    if (g_object_get_data(G_OBJECT(download), kFailedKey))
        return;
    const std::filesystem::path path = destination_path(download);
    // Created under the process's owner-only umask already; made sure here.
    if (!path.empty())
        ::chmod(path.c_str(), 0600);
    remember_saved_file(*static_cast<Shell*>(data), path);
    tell_download_outcome(*static_cast<Shell*>(data), {{"ok", true}, {"path", path.string()}});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), data);
}

}  // namespace

void tell_download_outcome(Shell& shell, const nlohmann::json& detail) {
    if (!view_on_page_origin(shell))
        return;
    const std::string script = "window.dispatchEvent(new CustomEvent(\"kinfolio-download\", {detail: " +
                               detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));";
    webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

std::filesystem::path download_directory() {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (downloads && *downloads)
        return downloads;
    return g_get_home_dir();
}

void handle_downloads(Shell& shell, WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &shell);
}

}  // namespace kinfolio::shell::gtk
