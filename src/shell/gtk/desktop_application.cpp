/*
 * Runs the GTK and WebKit desktop shell. run() sets up the message router, the display, the web
 * context and the asset scheme, then posts window creation onto the UI loop and blocks in gtk_main
 * until the loop quits. Windows are owned by label in windows_, while live_labels_ under
 * live_mutex_ records which labels may still be reached. find_window and window_exists check that
 * set before touching windows_. Work such as delivering a message or freeing a destroyed window is
 * posted to the UI thread with only a weak reference to the application, so a late callback does
 * nothing once the application is gone.
 */
#include "shell/gtk/desktop_application.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <thread>

#include "config/embedded_assets.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gpu_probe.hpp"
#include "shell/gtk/shell_window.hpp"
#include "shell/gtk/text_rendering.hpp"
#include "shell/gtk/ui_thread.hpp"
#include "shell/gtk/window_handle.hpp"

namespace pairloom::shell::gtk {
namespace {

std::size_t task_threads() {
  // At least two task threads, even when hardware_concurrency reports 0 or 1: a report of 0 gives
  // 2.
  return std::max(2u, std::thread::hardware_concurrency());
}

// A scan keeps every core busy; the window and its page must still get the processor at once
// to paint and to answer a press.
constexpr int kTaskNiceness = 10;

// Local storage and the other site data live in the user's data folder, so that they
// survive a restart.
GObjectPtr<WebKitWebContext> make_web_context() {
  const std::string data = std::string(g_get_user_data_dir()) + "/pairloom";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/pairloom";
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  return GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

GObjectPtr<GdkPixbuf> make_icon(const config::WindowIcon& icon) {
  // The buffer must hold exactly four bytes per pixel: a 16x16 icon needs 1024 bytes. Any other
  // size, or a zero width, gives an empty pointer.
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.width == 0) {
    return {};
  }
  // The bytes are borrowed, not copied, so icon.rgba must stay alive as long as the pixbuf uses
  // them.
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

DesktopApplication::DesktopApplication() : Application(task_threads(), kTaskNiceness) {}

// The windows go before the web context they were made with.
DesktopApplication::~DesktopApplication() {
  windows_.clear();
}

Result<void> DesktopApplication::emit(std::string_view event, std::string_view payload_json) {
  // Before run() has made the router, the event is dropped and still reported as success.
  if (router_) router_->emit(event, payload_json);
  return {};
}

void DesktopApplication::send(const std::string& window_label, std::string message) {
  deliver(window_label, std::move(message));
}

std::shared_ptr<Window> DesktopApplication::get_window(std::string_view label) {
  // A handle is made only for a live label; it holds the label and a weak reference, so it may
  // outlive both the window and the application.
  if (!window_exists(label)) return nullptr;
  return std::make_shared<WindowHandle>(std::string(label), weak_from_this());
}

bool DesktopApplication::window_exists(std::string_view label) const {
  // The lock lets this be asked from any thread while the UI thread adds or erases labels.
  std::lock_guard lock(live_mutex_);
  return live_labels_.contains(label);
}

Result<void> DesktopApplication::run(config::AppContext context) {
  // The router is made before GTK starts and holds the application only through weak references.
  context_.emplace(std::move(context));
  router_.emplace(weak_from_this(), weak_from_this(), context_->permissions,
                  context_->config.identity, invoke_handler_);
  // Without a display, run fails before any web context or window exists.
  if (!gtk_init_check(nullptr, nullptr)) {
    return Failure{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"};
  }
  keep_small_text_spacing(gtk_settings_get_default());
  gpu_rendering_ = has_gpu_render_node();
  web_context_ = make_web_context();
  // The scheme is registered before any window loads its page, so the first page request is served
  // from the table.
  register_asset_scheme(web_context_.get(), context_->assets);

  // The windows are made once the loop runs, and the setup hook runs right after them.
  post_to_ui([this] {
    if (!create_windows()) return;
    if (setup_hook_) {
      if (auto result = setup_hook_(*this); !result) {
        // The message is kept in loop_failure_ and returned by run once gtk_main has returned.
        loop_failure_ = "the setup hook failed: " + result.error();
        gtk_main_quit();
      }
    }
  });
  // Blocks until gtk_main_quit: on a setup failure, on a configuration without windows, or when
  // the last window is destroyed.
  gtk_main();

  // Windows still open are freed once the loop has ended, before run reports its outcome.
  windows_.clear();
  if (loop_failure_) return Failure{*loop_failure_};
  return {};
}

bool DesktopApplication::create_windows() {
  const GObjectPtr<GdkPixbuf> icon = make_icon(context_->default_window_icon);
  // The page scripts of every plugin that has one are gathered once and given to each window.
  std::vector<std::string> scripts;
  for (const Plugin& plugin : plugins_) {
    if (!plugin.page_script.empty()) scripts.push_back(plugin.page_script);
  }
  for (const config::WindowSettings& settings : context_->config.windows) {
    if (!settings.create_at_start) continue;
    auto window =
        std::make_unique<ShellWindow>(*this, settings, web_context_.get(), scripts, icon.get());
    {
      // The label becomes live before the window is stored, so find_window can reach it as soon as
      // it is in windows_.
      std::lock_guard lock(live_mutex_);
      live_labels_.insert(settings.label);
    }
    windows_[settings.label] = std::move(window);
  }
  if (windows_.empty()) {
    loop_failure_ = "the configuration has no window";
    gtk_main_quit();
    return false;
  }
  // Every startup window is made and registered before any page loads.
  for (auto& [label, window] : windows_) window->load_page();
  return true;
}

ShellWindow* DesktopApplication::find_window(std::string_view label) {
  // The live check comes first: a destroyed window may still sit in windows_ until its posted
  // erase runs, and is not handed out meanwhile.
  if (!window_exists(label)) return nullptr;
  const auto found = windows_.find(label);
  return found != windows_.end() ? found->second.get() : nullptr;
}

void DesktopApplication::window_destroyed(const std::string& label) {
  bool last = false;
  {
    std::lock_guard lock(live_mutex_);
    live_labels_.erase(label);
    // Whether this was the last window is read under the same lock as the erase, so two windows
    // destroyed together cannot both miss being last.
    last = live_labels_.empty();
  }
  forget_listeners(label);
  // The window object is in the middle of its own destroy signal: free it later.
  post_to_ui([self = weak_from_this(), label] {
    // Erased only if the label is still not live, so a window registered again under the same
    // label in between is kept.
    if (const auto app = self.lock(); app && !app->window_exists(label)) {
      app->windows_.erase(label);
    }
  });
  // Destroying the last live window ends the loop, and run returns.
  if (last) gtk_main_quit();
}

void DesktopApplication::deliver(const std::string& label, std::string message) {
  // Mutable so that the captured message can be moved on to the window.
  post_to_ui([self = weak_from_this(), label, message = std::move(message)]() mutable {
    if (const auto app = self.lock()) {
      // If the application or the window is gone by the time this runs, the message is dropped.
      if (ShellWindow* window = app->find_window(label)) window->deliver(std::move(message));
    }
  });
}

void DesktopApplication::forget_listeners(const std::string& label) {
  if (router_) router_->forget_listeners(label);
}

void DesktopApplication::handle_message(ShellWindow& window, std::string_view text) {
  // Assumes run() has made the router.
  router_->handle_message(window.label(), text);
}

config::ExecutionContext DesktopApplication::page_context(const std::string& window_label) {
  const ShellWindow* window = find_window(window_label);
  // An unknown or closed window counts as remote.
  return window != nullptr ? window->page_context() : config::ExecutionContext::remote;
}

void DesktopApplication::window_operation(const std::string& window_label,
                                          WindowOperation operation) {
  ShellWindow* window = find_window(window_label);
  if (window == nullptr) return;
  switch (operation) {
    case WindowOperation::minimize:
      window->minimize();
      break;
    case WindowOperation::toggle_maximize:
      window->toggle_maximize();
      break;
    case WindowOperation::internal_toggle_maximize:
      // The double press on a drag region leaves a fixed-size window as it is.
      if (window->resizable()) window->toggle_maximize();
      break;
    case WindowOperation::close:
      window->close();
      break;
    case WindowOperation::start_dragging:
      // A press already released by the time this arrives was a click: nothing to move.
      window->start_dragging();
      break;
  }
}

bool DesktopApplication::open_dialog(const std::string& window_label, const nlohmann::json& args,
                                     Responder& responder) {
  return run_plugin(window_label, "dialog", "open", args, responder);
}

bool DesktopApplication::reveal_item(const std::string& window_label,
                                     const std::filesystem::path& path, Responder& responder) {
  return run_plugin(window_label, "opener", "revealItemInDir", {{"path", path.string()}},
                    responder);
}

bool DesktopApplication::open_url(const std::string& window_label, const std::string& url,
                                  Responder& responder) {
  return run_plugin(window_label, "opener", "openUrl", {{"url", url}}, responder);
}

bool DesktopApplication::run_plugin(const std::string& window_label, std::string_view plugin,
                                    std::string_view operation, const nlohmann::json& args,
                                    Responder& responder) {
  ShellWindow* window = find_window(window_label);
  if (window == nullptr) return false;
  // The first plugin with this name and a handler decides; later ones of the same name are never
  // tried.
  for (const Plugin& candidate : plugins_) {
    if (candidate.name != plugin || !candidate.handle) continue;
    // The responder moves into the call; if the plugin declines, it is moved back so the caller
    // can still answer.
    PluginCall call{operation, args, *window, *this, *context_, std::move(responder)};
    const bool handled = candidate.handle(call);
    if (!handled) responder = std::move(call.responder);
    return handled;
  }
  // No live window, or no plugin of that name with a handler: false, with the responder untouched.
  return false;
}

}  // namespace pairloom::shell::gtk
