// Where a file the page saves goes: GTK's save dialog, opened in the
// download folder with the suggested name, asking before it replaces a
// file. The test-only executable shows no dialog: the file named by
// KINFOLIO_TEST_SAVE_CHOICE answers in its place, and without that variable
// the file goes into the download folder under a name nobody has.

#include <filesystem>
#include <string>

#include "shell/download_names.h"
#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

bool taken(const std::filesystem::path& candidate) {
    std::error_code error;
    return std::filesystem::symlink_status(candidate, error).type() != std::filesystem::file_type::not_found;
}

// `name` in `folder` under a name nobody has, never replacing a file.
std::expected<SaveChoice, std::string> into_folder(const std::filesystem::path& folder,
                                                   const std::string& name) {
    auto path = unused_download_path(folder, name, taken);
    if (!path)
        return std::unexpected(path.error());
    return SaveChoice{SaveChoice::Kind::Chosen, *path, false};
}

// The test executable's stand-in for the dialog.
std::expected<SaveChoice, std::string> test_choice(const std::string& name) {
    const char* file = g_getenv(kTestSaveChoiceVariable);
    if (!file || !*file)
        return into_folder(download_directory(), name);
    gchar* text = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(file, &text, &length, &error)) {
        std::string reason = error ? error->message : "unreadable";
        g_clear_error(&error);
        return std::unexpected(std::string(kTestSaveChoiceVariable) + ": " + reason);
    }
    auto choice = read_test_save_choice(std::string_view(text, length), name);
    g_free(text);
    if (choice && choice->kind == SaveChoice::Kind::Chosen && !choice->may_replace)
        return into_folder(choice->path.parent_path(), name);
    return choice;
}

SaveChoice dialog_choice(Shell& shell, const std::string& name, const char* title) {
    GtkWindow* parent = shell.window ? GTK_WINDOW(shell.window) : nullptr;
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "保存(_S)", "取消(_C)");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_current_folder(files, download_directory().c_str());
    gtk_file_chooser_set_current_name(files, name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    SaveChoice choice;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (char* file = gtk_file_chooser_get_filename(files)) {
            // The dialog asked before a file there is replaced.
            choice = {SaveChoice::Kind::Chosen, file, true};
            g_free(file);
        }
    }
    g_object_unref(chooser);
    return choice;
}

}  // namespace

std::expected<SaveChoice, std::string> choose_save_location(Shell& shell, const std::string& name,
                                                            const char* title) {
    if (shell.context.automation == Automation::Allowed)
        return test_choice(name);
    return dialog_choice(shell, name, title);
}

void remember_saved_file(Shell& shell, const std::filesystem::path& path) {
    if (!path.empty() && !was_saved(shell, path))
        shell.saved_files.push_back(path);
}

bool was_saved(const Shell& shell, const std::filesystem::path& path) {
    for (const std::filesystem::path& saved : shell.saved_files) {
        if (saved == path)
            return true;
    }
    return false;
}

}  // namespace kinfolio::shell::gtk
