// The dialog plugin: the page's folder (or file) picker as a GtkFileChooserNative, which
// becomes the desktop portal's picker where there is one.
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/utf8.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/plugin.hpp"
#include "shell/gtk/shell_window.hpp"
#include "shell/operation_arguments.hpp"

namespace pairloom::shell::gtk {
namespace {

struct PendingPick {
  GtkFileChooserNative* chooser;  // owned: released when the answer is given
  bool multiple;
  Responder responder;
};

std::string chosen_paths(GtkFileChooser* chooser, bool multiple) {
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  std::string json = multiple ? "[" : "null";
  bool first = true;
  for (GSList* item = files; item != nullptr; item = item->next) {
    const std::string path = quote(to_valid_utf8(static_cast<const char*>(item->data)));
    if (!multiple) {
      json = path;
      break;
    }
    if (!first) json += ',';
    json += path;
    first = false;
  }
  if (multiple) json += ']';
  g_slist_free_full(files, g_free);
  return json;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingPick> pick(static_cast<PendingPick*>(data));
  if (response == GTK_RESPONSE_ACCEPT) {
    pick->responder.resolve(chosen_paths(GTK_FILE_CHOOSER(dialog), pick->multiple));
  } else {
    pick->responder.resolve("null");
  }
  g_signal_handlers_disconnect_by_data(dialog, pick.get());
  g_object_unref(pick->chooser);
}

// The picker opens in the folder given, or else in the home folder, rather than on an empty list
// of recent files.
void start_in(GtkFileChooser* chooser, const std::string* folder) {
  if (folder != nullptr && !folder->empty() &&
      gtk_file_chooser_set_current_folder(chooser, folder->c_str())) {
    return;
  }
  gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
}

// GTK's own picker (where no portal draws one) takes a size of its own, larger than a small
// screen: it is brought within the screen around the program's window.
void fit_to_screen(GtkWindow* parent) {
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(parent));
  if (shown == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown),
                           &area);
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || gtk_window_get_transient_for(window) != parent)
      continue;
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    const int fitted_width = std::min(width, area.width * 9 / 10);
    const int fitted_height = std::min(height, area.height * 9 / 10);
    if (fitted_width == width && fitted_height == height) continue;
    gtk_window_resize(window, fitted_width, fitted_height);
    // It was placed for its first size, partly off the screen: centred on the window again.
    int parent_x = 0;
    int parent_y = 0;
    int parent_width = 0;
    int parent_height = 0;
    gtk_window_get_position(parent, &parent_x, &parent_y);
    gtk_window_get_size(parent, &parent_width, &parent_height);
    const int x = parent_x + (parent_width - fitted_width) / 2;
    const int y = parent_y + (parent_height - fitted_height) / 2;
    gtk_window_move(window, std::clamp(x, area.x, area.x + area.width - fitted_width),
                    std::clamp(y, area.y, area.y + area.height - fitted_height));
  }
  g_list_free(toplevels);
}

bool open_dialog(PluginCall& call) {
  const bool directory = flag_argument(call.args, "directory");
  const bool multiple = flag_argument(call.args, "multiple");
  std::string title = directory ? "Select Folder" : "Open File";
  if (const std::string* given = text_argument(call.args, "title")) title = *given;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), call.window.native(),
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Select",
      "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  start_in(GTK_FILE_CHOOSER(chooser), text_argument(call.args, "defaultPath"));
  auto pick =
      std::make_unique<PendingPick>(PendingPick{chooser, multiple, std::move(call.responder)});
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pick.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  fit_to_screen(call.window.native());
  return true;
}

}  // namespace

Plugin dialog_plugin() {
  return Plugin{"dialog", {}, [](PluginCall& call) {
                  if (call.operation == "open") return open_dialog(call);
                  return false;
                }};
}

}  // namespace pairloom::shell::gtk
