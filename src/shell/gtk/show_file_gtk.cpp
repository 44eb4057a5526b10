// "打开文件夹": the saved file shown selected in the desktop's file manager
// through org.freedesktop.FileManager1's ShowItems on the session bus; when
// no file manager answers there, its folder is opened with the default
// application for folders.

#include <filesystem>
#include <functional>
#include <string>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

struct ShowRequest {
    std::filesystem::path file;
    std::function<void(const std::string&)> done;
};

std::string uri_of(const std::filesystem::path& path) {
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

// Opens the file's folder with the default application: "" or why not
// (the folder, and the cause when GLib gives one).
std::string open_folder(const std::filesystem::path& file) {
    const std::string folder = uri_of(file.parent_path());
    GError* error = nullptr;
    if (folder.empty() || !g_app_info_launch_default_for_uri(folder.c_str(), nullptr, &error)) {
        // The page puts "无法打开文件夹：" before it.
        std::string reason = file.parent_path().string();
        if (error)
            reason += "（" + std::string(error->message) + "）";
        g_clear_error(&error);
        return reason;
    }
    return "";
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<ShowRequest*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    std::string outcome;
    if (reply) {
        g_variant_unref(reply);
    } else {
        g_clear_error(&error);
        outcome = open_folder(request->file);
    }
    g_object_unref(bus);
    guarded("show file", 0, [&] {
        request->done(outcome);
        return 0;
    });
    delete request;
}

}  // namespace

void show_in_folder(const std::filesystem::path& file, std::function<void(const std::string&)> done) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string uri = uri_of(file);
    if (!bus || uri.empty()) {
        if (bus)
            g_object_unref(bus);
        done(open_folder(file));
        return;
    }
    const gchar* uris[] = {uri.c_str(), nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, on_shown,
                           new ShowRequest{file, std::move(done)});
}

}  // namespace kinfolio::shell::gtk
