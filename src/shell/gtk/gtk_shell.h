#pragma once

// Internal to the GTK backend: the state one running application keeps and
// the pieces that attach themselves to it. Nothing outside src/shell/gtk
// includes this header.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.h"
#include "shell/command_queue.h"
#include "shell/gtk/ties_gtk.h"
#include "shell/private_copies.h"
#include "shell/save_choice.h"

namespace kinfolio::shell::gtk {

// Releases a GObject reference.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using ObjectRef = std::unique_ptr<T, ObjectUnref>;

// Runs `body` for a callback GLib or WebKit makes with what the page sent,
// and returns its result; an exception it throws (a failed allocation, a
// library's) is written to standard error and `fallback` returned instead:
// one let through a C callback would end the process.
template <typename Result, typename Body>
Result guarded(const char* where, Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "%s: %s\n", where, exception.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown exception\n", where);
    }
    return fallback;
}

// guarded() for a script message with a reply: `body` answers `reply`; if
// it throws, the page's Promise is rejected with "内部错误" instead.
gboolean answer_guarded(const char* where, WebKitScriptMessageReply* reply,
                        const std::function<void()>& body);

// Everything one run of the application owns. Lives on the stack of
// Builder::run for the whole event loop; every signal handler receives it
// as its user data and runs on the main thread (the page's commands run on
// command_queue's thread).
struct Shell {
    Context context;
    bool link_opener = false;
    std::string instance_bus_name;  // see Builder::single_instance
    SetupStep setup;
    CommandHandler command_handler;
    Application application;

    // The origin the page is allowed to live on: "app://main/", or the
    // development server's URL in development builds.
    std::string page_origin;
    std::string entry_url;
    // A random text known only to the scripts injected into the top frame:
    // messages without it (from sub-frames) are not answered.
    std::string bridge_token;
    // Set when the app was locked while the page was being replaced: the
    // page hears "kinfolio-lock" with this reason once it has loaded.
    std::string pending_lock_reason;
    // The files saved for the page in this run (downloads, PDFs): the only
    // ones "打开文件夹" shows.
    std::vector<std::filesystem::path> saved_files;

    ObjectRef<GtkApplication> gtk_application;
    ObjectRef<WebKitWebContext> web_context;
    ObjectRef<WebKitUserContentManager> content_manager;
    ObjectRef<GDBusConnection> session_bus;  // set when the desktop's appearance is followed
    ObjectRef<GDBusConnection> system_bus;   // set once logind's signals are followed
    GtkWidget* window = nullptr;             // owned by GTK (the application's window list)
    WebKitWebView* view = nullptr;           // owned by the window
    // Taken back before the members above go.
    Ties ties;
    LockHooks lock_hooks;
    // The copies of attached files handed to another program, made on first
    // use in the user's runtime directory; removed when the Shell goes.
    std::unique_ptr<PrivateCopies> private_copies;
    // Runs the page's commands off the main thread. Last, so it is joined
    // before everything it uses is destroyed.
    std::unique_ptr<CommandQueue> command_queue;
};

// window.kinfolioShell.openAttachment(id): the stored file is read through
// the command queue (get_attachment, so the lock applies), written as a
// private copy and handed to the desktop's program for its type. The page's
// Promise is resolved once the program was started, or rejected saying why.
void open_attachment(Shell& shell, WebKitScriptMessageReply* reply, JSCContext* context,
                     const std::string& id);

// True while the view shows a page of the app's own origin.
bool view_on_page_origin(const Shell& shell);

// Registers the "app" scheme that serves the embedded asset table.
void register_page_scheme(Shell& shell, WebKitWebContext* context);

// Adds the command bridge (and the link opener, when registered) to the
// content manager the view will be created with.
void install_page_scripts(Shell& shell, WebKitUserContentManager* manager);

// The text of a message posted by an injected script, without the bridge
// token; nothing when the message is not a text starting with the token (a
// sub-frame's, or one not sent by the injected scripts). JavaScriptCore's
// copy is cleansed before it is released: a request may carry a password.
std::optional<std::string> bridge_message_text(const Shell& shell, JSCValue* message);

// window.kinfolioShell's native side: print() and savePdf(fileName).
void install_shell_actions(Shell& shell, WebKitUserContentManager* manager);

// Keeps the view on the app's own origin: refuses navigation and new
// windows to anything else.
void guard_navigation(Shell& shell, WebKitWebView* view);

// Saves downloads where choose_save_location says.
void handle_downloads(Shell& shell, WebKitWebContext* context);

// Where the file the page saves as `name` goes: the save dialog (`title`,
// the download folder and `name` filled in, replacing a file only after
// asking), or, in the test-only executable, the stand-in of save_choice.h
// (without it: the download folder, under a name nobody has). Fails only
// when no free name or the stand-in's answer cannot be had.
std::expected<SaveChoice, std::string> choose_save_location(Shell& shell, const std::string& name,
                                                            const char* title);

// The saved files "打开文件夹" may show: remember one, ask about one.
void remember_saved_file(Shell& shell, const std::filesystem::path& path);
bool was_saved(const Shell& shell, const std::filesystem::path& path);

// Shows `file` selected in the desktop's file manager (FileManager1's
// ShowItems on the session bus), else opens its folder with the default
// application; `done` gets "" or why neither worked (the folder and the cause).
void show_in_folder(const std::filesystem::path& file, std::function<void(const std::string&)> done);

// The XDG download folder, else the home folder.
std::filesystem::path download_directory();

// Dispatches the window event "kinfolio-download" with `detail`
// ({ok: true, path}, {ok: false, name, error} or, when the save dialog was
// cancelled, {ok: false, cancelled: true, name}) while the app's page shows.
void tell_download_outcome(Shell& shell, const nlohmann::json& detail);

// Copies the desktop's light/dark preference into GTK (which passes it to
// the page as prefers-color-scheme) and keeps following it.
void follow_color_scheme(Shell& shell);

// Without a GPU render node, tells GDK and WebKit to skip loading the
// OpenGL driver for probes that cannot succeed. Call before GTK starts.
void skip_gpu_probes_without_render_node();

// Answers "come to the front" requests from later starts on the same data
// directory (when an instance bus name is set).
void serve_present_requests(Shell& shell);

// Locks the core (its "lock" command) and tells the page with the window
// event "kinfolio-lock" ({detail: {reason}}).
void lock_app(Shell& shell, const std::string& reason);

// Like lock_app, but only when the user wants the app locked with the
// desktop (LockHooks::locks_with_desktop); the page is told only when the
// core was unlocked, so several sources reporting one desktop lock tell it
// once.
void lock_app_for_desktop(Shell& shell, const std::string& reason);

// A sink that answers `reply` on the main loop, its result made in
// `context` (both referenced until then, or until the sink is dropped
// unanswered).
AnswerSink answer_on_main_loop(WebKitScriptMessageReply* reply, JSCContext* context);

// When the web process dies: lock, reload the page, and tell it why.
void recover_from_web_process_crash(Shell& shell, WebKitWebView* view);

// Locks the app when the desktop locks or the machine is about to sleep.
void follow_desktop_lock(Shell& shell);

// Lets a WebDriver session take over the view (test-only executable).
void allow_automation(Shell& shell, WebKitWebContext* context);

}  // namespace kinfolio::shell::gtk
