/*
 * Builds one program window: a GTK toplevel with a WebKit view whose content manager carries the
 * channel, the plugins' scripts and the first-frame script. Until it is revealed, the view lives
 * in an offscreen window, where the page lays out and paints at the window's size. The window maps
 * only once show has been asked for and the page has reported its first frame, or after a
 * three-second wait; the painted page is copied into the window's backdrop so that it shows at
 * once. Page messages, committed loads and destruction are passed to DesktopApplication.
 * Navigation is confined to local URLs, and the last button press is kept for start_dragging.
 */
#include "shell/gtk/shell_window.hpp"

#include <malloc.h>

#include <memory>
#include <string>

#include "shell/gtk/desktop_application.hpp"
#include "shell/gtk/first_frame.hpp"
#include "shell/gtk/page_messages.hpp"

namespace pairloom::shell::gtk {
namespace {

// A page that has not reported its first frame by then is shown as it is.
constexpr guint kFirstFrameWaitMs = 3000;

// A message this long leaves free room in the heap that the system gets back only on request.
constexpr std::size_t kTrimAfterBytes = 1 << 20;

// The free function of the GBytes made in deliver: it owns the heap string passed as its user
// data. After a message of at least 1 << 20 bytes (1 MiB), it asks the C library to hand free heap
// back to the system.
void release_text(gpointer text) {
  std::unique_ptr<std::string> owned(static_cast<std::string*>(text));
  const bool long_text = owned->size() >= kTrimAfterBytes;
  owned.reset();
  if (long_text) malloc_trim(0);
}

// Makes the window's backdrop, which the display shows from the moment it maps the window
// until the program has drawn, a copy of the page as painted offscreen.
void set_backdrop(GtkWidget* window, GtkOffscreenWindow* painted) {
  GdkWindow* target = gtk_widget_get_window(window);
  cairo_surface_t* page = gtk_offscreen_window_get_surface(painted);
  // Nothing is copied when the window has no GdkWindow yet or the offscreen window has no surface.
  if (target == nullptr || page == nullptr) return;
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(painted));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(painted));
  cairo_surface_t* copy =
      gdk_window_create_similar_surface(target, CAIRO_CONTENT_COLOR_ALPHA, width, height);
  cairo_t* cr = cairo_create(copy);
  // SOURCE replaces the destination pixels, alpha included, instead of blending over them, so
  // transparent parts of the page stay transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, page, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(target, pattern);
  G_GNUC_END_IGNORE_DEPRECATIONS
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(copy);
}

// Once drawn, the window has no backdrop again: a stale copy must not show when it grows.
gboolean drop_backdrop(GtkWidget* window, cairo_t*, gpointer) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(gtk_widget_get_window(window), nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(drop_backdrop), nullptr);
  // FALSE lets the remaining draw handlers paint the window as usual.
  return FALSE;
}

void use_rgba_visual(GtkWidget* window) {
  // When the screen offers no RGBA visual, the window keeps its default one.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, visual);
  }
}

void add_script(WebKitUserContentManager* manager, const std::string& source) {
  // Every script goes into the top frame only and runs before the page's own scripts. The manager
  // holds the script once it is added, so the local reference is dropped.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

GObjectPtr<WebKitSettings> make_settings(const config::WindowSettings& settings,
                                         bool gpu_rendering) {
  GObjectPtr<WebKitSettings> web_settings(webkit_settings_new());
  // Without a GPU, compositing would run on emulated GL: WebKit's CPU rendering is faster.
  webkit_settings_set_hardware_acceleration_policy(
      web_settings.get(), gpu_rendering ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                        : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Only JavaScript follows the window settings; developer tools and swipe navigation gestures are
  // always off.
  webkit_settings_set_enable_javascript(web_settings.get(), settings.javascript_enabled);
  webkit_settings_set_enable_developer_extras(web_settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(web_settings.get(), FALSE);
  return web_settings;
}

}  // namespace

// Builds the window hidden; the page is not loaded here, as load_page starts that. The icon is
// borrowed, since gtk_window_set_icon takes its own reference.
ShellWindow::ShellWindow(DesktopApplication& app, const config::WindowSettings& settings,
                         WebKitWebContext* web_context,
                         const std::vector<std::string>& page_scripts, GdkPixbuf* icon)
    : app_(app), settings_(settings) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = native();
  gtk_window_set_title(window, settings_.title.c_str());
  gtk_window_set_decorated(window, settings_.decorations);
  if (settings_.transparent) {
    // Without an RGBA visual the page's transparent corners would be painted black.
    use_rgba_visual(window_);
    gtk_widget_set_app_paintable(window_, TRUE);
  }
  const int width = static_cast<int>(settings_.size.width);
  const int height = static_cast<int>(settings_.size.height);
  gtk_window_set_default_size(window, width, height);
  if (!settings_.resizable) {
    // A window that cannot be resized takes its content's request as its size.
    gtk_widget_set_size_request(window_, width, height);
  }
  gtk_window_set_resizable(window, settings_.resizable);
  if (settings_.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window, settings_.always_on_top);
  gtk_window_set_keep_below(window, settings_.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings_.skip_taskbar);
  gtk_window_set_deletable(window, settings_.closable);
  gtk_window_set_accept_focus(window, settings_.focusable);
  gtk_window_set_focus_on_map(window, settings_.focus);
  if (icon != nullptr) gtk_window_set_icon(window, icon);

  content_manager_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
  // The channel is added before the plugin scripts, so it runs first at document start and exists
  // when they refer to it.
  add_script(content_manager_.get(), channel_script());
  for (const std::string& script : page_scripts) add_script(content_manager_.get(), script);
  // The handler name is the signal's detail, so this callback receives only messages posted to
  // that handler. The id is kept so that the destructor can disconnect it.
  message_handler_ =
      g_signal_connect(content_manager_.get(),
                       (std::string("script-message-received::") + kMessageHandlerName).c_str(),
                       G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content_manager_.get(),
                                                              kMessageHandlerName);
  // The paint report has a handler of its own, apart from the channel, so page messages and the
  // report never reach the same callback.
  add_script(content_manager_.get(), first_frame_script());
  first_frame_handler_ =
      g_signal_connect(content_manager_.get(),
                       (std::string("script-message-received::") + kFirstFrameHandlerName).c_str(),
                       G_CALLBACK(on_first_frame), this);
  webkit_user_content_manager_register_script_message_handler(content_manager_.get(),
                                                              kFirstFrameHandlerName);

  // The view keeps the settings it is given, so this reference is released at the end of the
  // constructor.
  const GObjectPtr<WebKitSettings> web_settings = make_settings(settings_, app_.gpu_rendering());
  // The view starts as a floating widget; adding it to the offscreen window below makes that
  // container its owner.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                       "user-content-manager", content_manager_.get(), "settings",
                                       web_settings.get(), nullptr));
  if (settings_.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  // The view is asked for button events so that the press handler can record the last press for
  // start_dragging.
  gtk_widget_add_events(GTK_WIDGET(view_), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  // The page loads, lays out at the window's size and paints offscreen while the window is
  // hidden.
  offscreen_ = gtk_offscreen_window_new();
  // The offscreen window gets the RGBA visual too, so the surface copied into the backdrop keeps
  // its transparent pixels.
  if (settings_.transparent) use_rgba_visual(offscreen_);
  gtk_widget_set_size_request(offscreen_, width, height);
  gtk_container_add(GTK_CONTAINER(offscreen_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_show(offscreen_);
  // show only arms the reveal; the window maps once the page has painted or the wait has run out.
  if (settings_.visible) show();
}

// The handlers on the view and the window are disconnected before the widgets are destroyed.
// Destroying window_ emits destroy, and on_destroy would otherwise run on this object while it is
// being torn down and report to the application.
ShellWindow::~ShellWindow() {
  if (paint_overdue_ != 0) g_source_remove(paint_overdue_);
  if (message_handler_ != 0) {
    g_signal_handler_disconnect(content_manager_.get(), message_handler_);
    webkit_user_content_manager_unregister_script_message_handler(content_manager_.get(),
                                                                  kMessageHandlerName);
  }
  if (first_frame_handler_ != 0) {
    g_signal_handler_disconnect(content_manager_.get(), first_frame_handler_);
    webkit_user_content_manager_unregister_script_message_handler(content_manager_.get(),
                                                                  kFirstFrameHandlerName);
  }
  // window_ is null once on_destroy has run, and by then the widgets are already gone.
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    if (offscreen_ != nullptr) gtk_widget_destroy(offscreen_);
    gtk_widget_destroy(window_);
  }
}

config::ExecutionContext ShellWindow::page_context() const {
  // Only a page at a local URL counts as local; a view with no URI yet, or no view at all after
  // destruction, counts as remote.
  const gchar* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  if (uri != nullptr && app_.context().config.is_local_url(uri)) {
    return config::ExecutionContext::local;
  }
  return config::ExecutionContext::remote;
}

void ShellWindow::load_page() {
  const std::string url = app_.context().config.page_url(settings_.page);
  webkit_web_view_load_uri(view_, url.c_str());
}

void ShellWindow::deliver(std::string message) {
  // After on_destroy the view is null and the message is dropped.
  if (view_ == nullptr) return;
  // An argument rather than a script: the page would parse a long answer as script first.
  static const std::string body = receive_function_body();
  // The text goes to WebKit without a copy: the bytes own it until WebKit lets go of them. A
  // string's serialised form ends with its NUL, which std::string keeps after its size.
  auto text = std::make_unique<std::string>(receive_argument(std::move(message)));
  const char* data = text->c_str();
  // Example: the message ok gives a size of 3 (the bytes o, k and NUL), the serialised form of a
  // GVariant string.
  const std::size_t size = text->size() + 1;
  GBytes* bytes = g_bytes_new_with_free_func(data, size, release_text, text.release());
  // The last argument lets GVariant skip validating the bytes, which receive_argument has already
  // made valid UTF-8.
  GVariant* argument = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
  // The variant keeps its own reference to the bytes, so release_text runs only when the last user
  // lets go of them.
  g_bytes_unref(bytes);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The call takes its arguments as an a{sv} dictionary; the key text names the parameter of the
  // function body.
  g_variant_dict_insert_value(&arguments, "text", argument);
  // No callback is given, so nothing reports the result or any error of the page's receive
  // function.
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void ShellWindow::show() {
  if (window_ == nullptr) return;
  // After the reveal the offscreen window is gone, and showing is a plain gtk_widget_show.
  if (offscreen_ == nullptr) {
    gtk_widget_show(window_);
    return;
  }
  // The first show starts the three-second wait. When it runs out, on_paint_overdue reveals the
  // page as it is.
  shown_ = true;
  if (!painted_ && paint_overdue_ == 0) {
    paint_overdue_ = g_timeout_add(kFirstFrameWaitMs, on_paint_overdue, this);
  }
  reveal_when_ready();
}

void ShellWindow::focus() {
  if (window_ == nullptr) return;
  // Presenting would map the window before its page has painted.
  if (offscreen_ != nullptr) {
    // reveal_when_ready presents the window once it maps.
    focus_on_reveal_ = true;
  } else {
    gtk_window_present(native());
  }
}

// Called from show, from the first-frame report and from the timeout. It reveals only once both
// shown_ and painted_ hold, and at most once, as it clears offscreen_. Example: a report that
// arrives before show only sets painted_, and the later show reveals at once.
void ShellWindow::reveal_when_ready() {
  if (offscreen_ == nullptr || !shown_ || !painted_) return;
  if (paint_overdue_ != 0) {
    g_source_remove(paint_overdue_);
    paint_overdue_ = 0;
  }
  GtkWidget* view = GTK_WIDGET(view_);
  // The extra reference keeps the view alive between its removal from the offscreen window, which
  // drops that container's reference, and its addition to the real window.
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(offscreen_), view);
  gtk_container_add(GTK_CONTAINER(window_), view);
  g_object_unref(view);
  // Realizing first creates the GdkWindow that set_backdrop draws into, before the window is
  // mapped.
  gtk_widget_realize(window_);
  set_backdrop(window_, GTK_OFFSCREEN_WINDOW(offscreen_));
  // Connected after, so drop_backdrop runs once the window's own draw handling has painted.
  g_signal_connect_after(window_, "draw", G_CALLBACK(drop_backdrop), nullptr);
  // The view has already moved out, so only the offscreen window and its surface go; the backdrop
  // holds a copy of its own.
  gtk_widget_destroy(offscreen_);
  offscreen_ = nullptr;
  gtk_widget_show(window_);
  if (focus_on_reveal_) gtk_window_present(native());
}

gboolean ShellWindow::on_paint_overdue(gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  // The id is cleared first: returning G_SOURCE_REMOVE removes the source, so reveal_when_ready
  // must not remove it a second time.
  window->paint_overdue_ = 0;
  window->painted_ = true;
  window->reveal_when_ready();
  return G_SOURCE_REMOVE;
}

void ShellWindow::on_first_frame(WebKitUserContentManager*, WebKitJavascriptResult*,
                                 gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  // A later report, such as one after a reload, finds offscreen_ null, and reveal_when_ready does
  // nothing.
  window->painted_ = true;
  window->reveal_when_ready();
}

void ShellWindow::close() {
  if (window_ == nullptr) return;
  // GTK ignores a close request for a window that was never shown.
  if (gtk_widget_get_realized(window_)) {
    // A realized window receives a close request, as from its title bar; an unrealized one is
    // destroyed at once.
    gtk_window_close(native());
  } else {
    gtk_widget_destroy(window_);
  }
}

void ShellWindow::minimize() {
  if (window_ != nullptr) gtk_window_iconify(native());
}

void ShellWindow::toggle_maximize() {
  if (window_ == nullptr) return;
  if (gtk_window_is_maximized(native())) {
    gtk_window_unmaximize(native());
  } else {
    gtk_window_maximize(native());
  }
}

void ShellWindow::start_dragging() {
  // Nothing happens without a recorded press, that is, after the button was released or the press
  // was already used. Each press starts at most one drag.
  if (window_ == nullptr || !press_) return;
  gtk_window_begin_move_drag(native(), static_cast<gint>(press_->button), press_->x_root,
                             press_->y_root, press_->time);
  press_.reset();
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  // The window is being destroyed, whether by close or by GTK: the timeout goes first, so it
  // cannot fire for a window that is gone.
  if (window->paint_overdue_ != 0) {
    g_source_remove(window->paint_overdue_);
    window->paint_overdue_ = 0;
  }
  if (window->offscreen_ != nullptr) {
    // Before the reveal the view lives in the offscreen window and dies with it, so its handlers
    // on this object are disconnected first.
    g_signal_handlers_disconnect_by_data(window->view_, window);
    gtk_widget_destroy(window->offscreen_);
    window->offscreen_ = nullptr;
  }
  // With both pointers null, every other method and the destructor treat the window as gone. The
  // application is told last.
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->app_.window_destroyed(window->label());
}

void ShellWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                    gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Only string messages are passed on; any other value the page posts is ignored. A null
  // conversion counts as an empty message.
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const std::string message = text != nullptr ? text : "";
  g_free(text);
  window->app_.handle_message(*window, message);
}

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The windows show the app's own pages and nothing else.
    if (uri == nullptr || !window->app_.context().config.is_local_url(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  // Commit is the point at which the old document gives way to the new one, before the new one has
  // finished loading.
  if (event == WEBKIT_LOAD_COMMITTED) window->app_.forget_listeners(window->label());
}

gboolean ShellWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  // Only single presses are kept: the extra events of a double or triple click have other types
  // and leave the stored press as it is. FALSE lets the page receive the event.
  if (event->type == GDK_BUTTON_PRESS) {
    window->press_ = Press{event->button, static_cast<gint>(event->x_root),
                           static_cast<gint>(event->y_root), event->time};
  }
  return FALSE;
}

gboolean ShellWindow::on_button_release(GtkWidget*, GdkEventButton*, gpointer self) {
  // Any release clears the press, so a drag can start only while a button is still held.
  static_cast<ShellWindow*>(self)->press_.reset();
  return FALSE;
}

}  // namespace pairloom::shell::gtk
