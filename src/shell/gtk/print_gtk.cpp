// window.kinfolioShell: print() shows GTK's print dialog for the page
// through WebKit's print operation; savePdf(fileName) asks where to save
// (choose_save_location: the save dialog in the download folder) and prints
// the page there with WebKit as a PDF: A4, never over an existing file
// unless the user agreed to replace it (the name is reserved with O_EXCL
// first), mode 0600. The outcome of savePdf is also told to the page as a
// "kinfolio-download" event, like a download's (a cancelled dialog as
// cancelled, the promise then resolved: nothing went wrong). showFile(path)
// shows a file saved in this run in its folder.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "shell/download_names.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/page_requests.h"
#include "shell/page_scripts.h"

namespace kinfolio::shell::gtk {
namespace {

// One print in progress; owns a reference to the page's pending reply.
struct PrintJob {
    Shell* shell = nullptr;
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;  // the message's, for the reply's value
    std::filesystem::path pdf;      // empty for the dialog
    bool created_pdf = false;       // the PDF's file did not exist before this job
    std::string pdf_name;           // the name savePdf asked for
    std::string error;              // set by "failed"

    ~PrintJob() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
};

void answer(PrintJob* job, const std::string& error) {
    if (!error.empty()) {
        webkit_script_message_reply_return_error_message(job->reply, error.c_str());
        return;
    }
    JSCValue* done = jsc_value_new_undefined(job->context);
    webkit_script_message_reply_return_value(job->reply, done);
    g_object_unref(done);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    static_cast<PrintJob*>(data)->error = error && error->message ? error->message : "打印失败";
}

void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (!job->pdf.empty()) {
        const std::string name = job->pdf.filename().string();
        if (job->error.empty()) {
            ::chmod(job->pdf.c_str(), 0600);
            remember_saved_file(*job->shell, job->pdf);
            tell_download_outcome(*job->shell, {{"ok", true}, {"path", job->pdf.string()}});
        } else {
            if (job->created_pdf) {
                std::error_code ignored;
                std::filesystem::remove(job->pdf, ignored);  // the name was reserved by this job
            }
            tell_download_outcome(*job->shell, {{"ok", false}, {"name", name}, {"error", job->error}});
        }
    }
    answer(job, job->error);
    delete job;
    g_object_unref(operation);
}

WebKitPrintOperation* new_operation(PrintJob* job) {
    WebKitPrintOperation* operation = webkit_print_operation_new(job->shell->view);
    GtkPageSetup* page = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(page, a4);
    gtk_paper_size_free(a4);
    webkit_print_operation_set_page_setup(operation, page);
    g_object_unref(page);
    g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), job);
    return operation;
}

// Runs GTK's dialog from the main loop, not from inside the message handler.
gboolean run_print_dialog(gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (!job->shell->view || !job->shell->window) {
        answer(job, "窗口已关闭");
        delete job;
        return G_SOURCE_REMOVE;
    }
    WebKitPrintOperation* operation = new_operation(job);
    const WebKitPrintOperationResponse response =
        webkit_print_operation_run_dialog(operation, GTK_WINDOW(job->shell->window));
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        // Nothing is printed and "finished" does not follow: the user chose not to.
        answer(job, "");
        delete job;
        g_object_unref(operation);
    }
    return G_SOURCE_REMOVE;
}

// Makes sure the PDF's file is there and ours to write, owner-only: a
// chosen file the user agreed to replace is opened as it is (and not
// removed if the print fails); otherwise the file is created empty under a
// name nobody has in the chosen folder, so the print never replaces another
// file. Says whether this job created it.
std::expected<bool, std::string> reserve_pdf(std::filesystem::path& path, bool may_replace) {
    if (may_replace) {
        std::error_code error;
        const bool existed = std::filesystem::exists(path, error);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return std::unexpected("无法写入 " + path.string() + ": " + std::strerror(errno));
        ::close(fd);
        return !existed;
    }
    const std::filesystem::path folder = path.parent_path();
    const std::string name = path.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = unused_download_path(folder, name, [](const std::filesystem::path& taken) {
            std::error_code error;
            return std::filesystem::symlink_status(taken, error).type() !=
                   std::filesystem::file_type::not_found;
        });
        if (!candidate)
            return std::unexpected(candidate.error());
        const int fd = ::open(candidate->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = *candidate;
            return true;
        }
        if (errno != EEXIST)
            return std::unexpected("无法在 " + folder.string() + " 创建 " + name + ": " +
                                   std::strerror(errno));
    }
    return std::unexpected("no free file name for " + name + " in " + folder.string());
}

// Asks where the PDF goes, then prints it there; from the main loop, not
// from inside the message handler (the dialog runs its own loop).
gboolean run_save_pdf(gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    const std::string& file_name = job->pdf_name;
    if (!job->shell->view || !job->shell->window) {
        answer(job, "窗口已关闭");
        delete job;
        return G_SOURCE_REMOVE;
    }
    auto choice = choose_save_location(*job->shell, file_name, "保存为 PDF");
    if (choice && choice->kind == SaveChoice::Kind::Cancelled) {
        tell_download_outcome(*job->shell, {{"ok", false}, {"cancelled", true}, {"name", file_name}});
        answer(job, "");
        delete job;
        return G_SOURCE_REMOVE;
    }
    std::filesystem::path path = choice ? choice->path : std::filesystem::path();
    auto created = choice ? reserve_pdf(path, choice->may_replace) : std::unexpected(choice.error());
    if (!created) {
        tell_download_outcome(*job->shell, {{"ok", false}, {"name", file_name}, {"error", created.error()}});
        answer(job, created.error());
        delete job;
        return G_SOURCE_REMOVE;
    }
    job->pdf = path;
    job->created_pdf = *created;
    WebKitPrintOperation* operation = new_operation(job);
    GtkPrintSettings* settings = gtk_print_settings_new();
    // GTK names its file printer in the user's language.
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
    return G_SOURCE_REMOVE;
}

gboolean on_shell_action(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    return answer_guarded("shell action", reply, [&] {
        const std::optional<std::string> text =
            view_on_page_origin(*shell) ? bridge_message_text(*shell, message) : std::nullopt;
        auto action = text ? read_shell_action(*text) : std::unexpected(std::string(kActionRefused));
        // Only a file saved in this run is shown.
        if (action && action->kind == ShellAction::Kind::ShowFile && !was_saved(*shell, action->path))
            action = std::unexpected(std::string(kActionRefused));
        if (!action) {
            webkit_script_message_reply_return_error_message(reply, action.error().c_str());
            return;
        }
        if (action->kind == ShellAction::Kind::OpenAttachment) {
            open_attachment(*shell, reply, jsc_value_get_context(message), action->attachment_id);
            return;
        }
        auto* job = new PrintJob{.shell = shell,
                                 .reply = webkit_script_message_reply_ref(reply),
                                 .context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                                 .pdf = {},
                                 .created_pdf = false,
                                 .pdf_name = {},
                                 .error = {}};
        switch (action->kind) {
            case ShellAction::Kind::Print:
                g_idle_add(run_print_dialog, job);
                break;
            case ShellAction::Kind::SavePdf:
                job->pdf_name = action->pdf_name;
                g_idle_add(run_save_pdf, job);
                break;
            case ShellAction::Kind::ShowFile:
                show_in_folder(action->path, [job](const std::string& error) {
                    answer(job, error);
                    delete job;
                });
                break;
            case ShellAction::Kind::OpenAttachment:  // answered above
                delete job;
                break;
        }
    });
}

}  // namespace

void install_shell_actions(Shell& shell, WebKitUserContentManager* manager) {
    const std::string signal = "script-message-with-reply-received::" + std::string(kShellActionsHandlerName);
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_shell_action), &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, std::string(kShellActionsHandlerName).c_str(), nullptr);
}

}  // namespace kinfolio::shell::gtk
