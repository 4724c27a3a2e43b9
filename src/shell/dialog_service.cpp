/*
 * Shows a folder chooser without blocking and keeps the caller's callback on the heap until the
 * dialog responds. The response handler then frees that holder, destroys the dialog and calls
 * back.
 */
#include "shell/dialog_service.h"

namespace vimlo::shell {

namespace {

struct PendingPick {
    std::function<void(std::optional<std::string>)> done;
};

void handle_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto* pending = static_cast<PendingPick*>(data);
    std::optional<std::string> chosen;
    // Closing the dialog's window gives another response than accept, so it ends like Cancel, with
    // nothing chosen.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = folder;
            g_free(folder);
        }
    }
    // Moved out first, because the holder is deleted before the callback runs; by then the dialog
    // is gone too, so the callback may open another.
    auto done = std::move(pending->done);
    delete pending;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    done(std::move(chosen));
}

} // namespace

void DialogService::pick_folder(GtkWindow* parent, std::optional<std::string> const& title, std::optional<std::string> const& default_path,
    std::function<void(std::optional<std::string>)> done)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title ? title->c_str() : "Select Folder", parent,
        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (default_path)
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), default_path->c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(handle_response), new PendingPick { std::move(done) });
    gtk_widget_show(dialog);
}

} // namespace vimlo::shell
