// Builder::run for GTK 3 + WebKit2GTK 4.1: one GtkApplication with one
// window hosting one web view.

#include <cstdio>

#include <sys/random.h>

#include "shell/gtk/gtk_shell.h"
#include "shell/url_rules.h"

namespace kinfolio::shell {
namespace gtk {
namespace {

void on_view_close(WebKitWebView*, gpointer data) {
    // window.close() and the end of a WebDriver session both land here.
    auto* shell = static_cast<Shell*>(data);
    if (shell->window)
        gtk_widget_destroy(shell->window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->window = nullptr;
    shell->view = nullptr;
}

WebKitWebContext* create_web_context(Shell& shell) {
    // Ephemeral: the web view keeps no cookies, caches or storage on disk;
    // the only file the program writes is its database.
    ObjectRef<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new_ephemeral());
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager.get());
    register_page_scheme(shell, context);
    handle_downloads(shell, context);
    if (shell.context.automation == Automation::Allowed)
        allow_automation(shell, context);
    return context;
}

void create_window(Shell& shell, GtkApplication* application) {
    const WindowConfig& config = shell.context.config.window;

    shell.web_context.reset(create_web_context(shell));
    shell.content_manager.reset(webkit_user_content_manager_new());
    install_page_scripts(shell, shell.content_manager.get());

    const gboolean automated = shell.context.automation == Automation::Allowed;
    shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                    //
                                              "web-context", shell.web_context.get(),  //
                                              "user-content-manager", shell.content_manager.get(),
                                              "is-controlled-by-automation", automated,  //
                                              nullptr));
    guard_navigation(shell, shell.view);
    recover_from_web_process_crash(shell, shell.view);
    g_signal_connect(shell.view, "close", G_CALLBACK(on_view_close), &shell);

    shell.window = gtk_application_window_new(application);
    GtkWindow* window = GTK_WINDOW(shell.window);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    gtk_widget_set_size_request(shell.window, config.min_width, config.min_height);
    gtk_window_set_resizable(window, config.resizable);
    if (config.centred)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    g_signal_connect(shell.window, "destroy", G_CALLBACK(on_window_destroy), &shell);

    gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
    gtk_widget_show_all(shell.window);
    webkit_web_view_load_uri(shell.view, shell.entry_url.c_str());
}

void on_activate(GtkApplication* application, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window) {  // activated again: show the one window
        gtk_window_present(GTK_WINDOW(shell->window));
        return;
    }
    follow_color_scheme(*shell);
    create_window(*shell, application);
    serve_present_requests(*shell);
    follow_desktop_lock(*shell);
    // The page has started loading; its commands are dispatched by this same
    // main loop, so none is served before the setup step has returned.
    if (shell->setup)
        shell->setup(shell->application);
}

// 128 random bits as hex, from the kernel's generator.
std::string random_token() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 0xf];
    }
    return token;
}

}  // namespace

bool view_on_page_origin(const Shell& shell) {
    if (!shell.view)
        return false;
    const char* uri = webkit_web_view_get_uri(shell.view);
    return uri && std::string_view(uri).starts_with(shell.page_origin);
}

}  // namespace gtk

Builder& Builder::link_opener() {
    link_opener_ = true;
    return *this;
}

Builder& Builder::single_instance(std::string bus_name) {
    instance_bus_name_ = std::move(bus_name);
    return *this;
}

Builder& Builder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
}

Builder& Builder::lock_hooks(LockHooks hooks) {
    lock_hooks_ = std::move(hooks);
    return *this;
}

std::expected<int, std::string> Builder::run(Context context) {
    // Skipping the probes leaves the view without compositing, a mode in
    // which WebDriver sessions do not work reliably (screenshots hang): the
    // test executable keeps them.
    if (context.automation == Automation::Refused) {
        gtk::skip_gpu_probes_without_render_node();
        // With either variable set, WebKit lists the page on a TCP port for
        // remote inspection, where any local user could run script in it
        // (and so reach the command bridge). Only the WebDriver test
        // executable, whose driver sets them, may keep them.
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    }
    // The window's X11 class and its Wayland app id are the application
    // id, which the desktop entry names as its StartupWMClass.
    g_set_prgname(context.config.identifier.c_str());
    // GtkApplication would exit the process itself when no display can be
    // opened; check first so the failure comes back as a value.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return std::unexpected(std::string("cannot open display ") + (display ? display : "(none)"));
    }
    // Set after GTK's start, which would derive a capitalised class from
    // the program name.
    gdk_set_program_class(context.config.identifier.c_str());

    gtk::Shell shell;
    shell.context = std::move(context);
    shell.link_opener = link_opener_;
    shell.instance_bus_name = std::move(instance_bus_name_);
    shell.bridge_token = gtk::random_token();
    shell.setup = std::move(setup_);
    shell.command_handler = std::move(command_handler_);
    shell.lock_hooks = std::move(lock_hooks_);
    shell.command_queue = std::make_unique<CommandQueue>(
        [&shell](std::string& request) {
            return shell.command_handler ? shell.command_handler(shell.application, request)
                                         : CommandAnswer{false, "no command handler"};
        },
        [&shell] { return shell.lock_hooks.lock && shell.lock_hooks.lock(shell.application); });
    if (shell.context.config.dev_server_url.empty()) {
        shell.page_origin = kAppOrigin;
        shell.entry_url = std::string(kAppOrigin) + shell.context.config.entry_page;
    } else {
        shell.page_origin = shell.entry_url = shell.context.config.dev_server_url;
    }

    // Non-unique for GApplication: one window per data directory is kept by
    // the directory's lock file and serve_present_requests, which also
    // hold when two different paths lead to one directory.
    shell.gtk_application.reset(
        gtk_application_new(shell.context.config.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    if (!shell.gtk_application) {
        return std::unexpected("invalid application identifier " + shell.context.config.identifier);
    }
    g_set_application_name(shell.context.config.product_name.c_str());
    g_signal_connect(shell.gtk_application.get(), "activate", G_CALLBACK(gtk::on_activate), &shell);

    // argc 0: the command line is never parsed.
    const int status = g_application_run(G_APPLICATION(shell.gtk_application.get()), 0, nullptr);
    return status;
}

}  // namespace kinfolio::shell
