// ShellWindow: one configured window on the main loop: an undecorated GTK window with an
// RGBA visual holding a WebKit web view that loads the window's page, with the channel and
// the plugins' scripts injected before any page script.
//
// Until the window is shown and its page has painted, the web view lives in an offscreen
// window of the window's size: WebKit lays out and paints only a view that is mapped, and a
// window mapped before that would show frames that are not its page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "config/page_permissions.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace pairloom::shell::gtk {

class DesktopApplication;

class ShellWindow {
 public:
  ShellWindow(DesktopApplication& app, const config::WindowSettings& settings,
              WebKitWebContext* web_context, const std::vector<std::string>& page_scripts,
              GdkPixbuf* icon);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  const std::string& label() const { return settings_.label; }
  GtkWindow* native() const { return GTK_WINDOW(window_); }

  // Local for a page of the app's own origin, remote for anything else.
  config::ExecutionContext page_context() const;

  void load_page();
  void deliver(std::string message);

  void show();
  void focus();
  void close();
  void minimize();
  void toggle_maximize();
  bool resizable() const { return settings_.resizable; }
  // Starts a window move with the button the user holds, if one is held.
  void start_dragging();

 private:
  struct Press {
    guint button;
    gint x_root;
    gint y_root;
    guint32 time;
  };

  // Moves the web view into its window and maps it, once shown and painted.
  void reveal_when_ready();
  static gboolean on_paint_overdue(gpointer self);
  static void on_first_frame(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                             gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer self);

  DesktopApplication& app_;
  config::WindowSettings settings_;
  GtkWidget* window_ = nullptr;     // owned by GTK's toplevel list until destroyed
  GtkWidget* offscreen_ = nullptr;  // likewise; the web view's parent until revealed
  WebKitWebView* view_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  gulong message_handler_ = 0;
  gulong first_frame_handler_ = 0;
  guint paint_overdue_ = 0;
  bool painted_ = false;
  bool shown_ = false;
  bool focus_on_reveal_ = false;
  std::optional<Press> press_;
};

}  // namespace pairloom::shell::gtk
