// The dialog plugin: the page's folder (or file) picker as a GtkFileChooserNative, which
// becomes the desktop portal's picker where there is one.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/utf8.hpp"
#include "shell/operation_arguments.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/plugin.hpp"
#include "shell/gtk/shell_window.hpp"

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
  auto pick =
      std::make_unique<PendingPick>(PendingPick{chooser, multiple, std::move(call.responder)});
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pick.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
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
