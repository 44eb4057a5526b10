// window.kinfolioShell: print() shows GTK's print dialog for the page
// through WebKit's print operation; savePdf(fileName) prints the page with
// WebKit to a PDF file in the download folder, with no dialog: A4, never
// over an existing file (the name is reserved with O_EXCL first), mode
// 0600. The outcome of savePdf is also told to the page as a
// "kinfolio-download" event, like a download's.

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
            tell_download_outcome(*job->shell, {{"ok", true}, {"path", job->pdf.string()}});
        } else {
            std::error_code ignored;
            std::filesystem::remove(job->pdf, ignored);  // the name was reserved by this job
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

// Creates the PDF's file, empty and owner-only, under a name nobody has,
// so the print can never replace another file.
std::expected<std::filesystem::path, std::string> reserve_pdf(const std::string& name) {
    const std::filesystem::path folder = download_directory();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = unused_download_path(folder, name, [](const std::filesystem::path& candidate) {
            std::error_code error;
            return std::filesystem::symlink_status(candidate, error).type() !=
                   std::filesystem::file_type::not_found;
        });
        if (!path)
            return std::unexpected(path.error());
        const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return *path;
        }
        if (errno != EEXIST) {
            return std::unexpected("无法在下载文件夹创建 " + name + ": " + std::strerror(errno));
        }
    }
    return std::unexpected("no free file name for " + name + " in " + folder.string());
}

void save_pdf(PrintJob* job, const std::string& file_name) {
    auto pdf = reserve_pdf(file_name);
    if (!pdf) {
        tell_download_outcome(*job->shell, {{"ok", false}, {"name", file_name}, {"error", pdf.error()}});
        answer(job, pdf.error());
        delete job;
        return;
    }
    job->pdf = *pdf;
    WebKitPrintOperation* operation = new_operation(job);
    GtkPrintSettings* settings = gtk_print_settings_new();
    // GTK names its file printer in the user's language.
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(pdf->c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
}

gboolean on_shell_action(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    return answer_guarded("shell action", reply, [&] {
        const std::optional<std::string> text =
            view_on_page_origin(*shell) ? bridge_message_text(*shell, message) : std::nullopt;
        auto action = text ? read_shell_action(*text) : std::unexpected(std::string(kActionRefused));
        if (!action) {
            webkit_script_message_reply_return_error_message(reply, action.error().c_str());
            return;
        }
        if (action->kind == ShellAction::Kind::OpenAttachment) {
            open_attachment(*shell, reply, jsc_value_get_context(message), action->attachment_id);
            return;
        }
        auto* job = new PrintJob{shell,
                                 webkit_script_message_reply_ref(reply),
                                 JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                                 {},
                                 {}};
        if (action->kind == ShellAction::Kind::Print) {
            g_idle_add(run_print_dialog, job);
        } else {
            save_pdf(job, action->pdf_name);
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
