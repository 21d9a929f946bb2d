#include "shell/gtk/desktop_application.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <thread>

#include "config/embedded_assets.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gpu_probe.hpp"
#include "shell/gtk/operation_arguments.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/shell_window.hpp"
#include "shell/gtk/text_rendering.hpp"
#include "shell/gtk/ui_thread.hpp"
#include "shell/gtk/window_handle.hpp"
#include "shell/page_request.hpp"

namespace pairloom::shell::gtk {
namespace {

std::size_t task_threads() {
  return std::max(2u, std::thread::hardware_concurrency());
}

// A scan keeps every core busy; the window and its page must still get the processor at once
// to paint and to answer a press.
constexpr int kTaskNiceness = 10;

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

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
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.width == 0) {
    return {};
  }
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
  std::vector<std::string> labels;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [label, listeners] : listeners_) {
      const bool listens = std::any_of(listeners.begin(), listeners.end(),
                                       [&](const Listener& l) { return l.event == event; });
      if (listens) labels.push_back(label);
    }
  }
  const std::string message = event_message(event, payload_json);
  for (const std::string& label : labels) deliver(label, message);
  return {};
}

std::shared_ptr<Window> DesktopApplication::get_window(std::string_view label) {
  if (!window_exists(label)) return nullptr;
  return std::make_shared<WindowHandle>(std::string(label), weak_from_this());
}

bool DesktopApplication::window_exists(std::string_view label) const {
  std::lock_guard lock(live_mutex_);
  return live_labels_.contains(label);
}

Result<void> DesktopApplication::run(config::AppContext context) {
  context_.emplace(std::move(context));
  if (!gtk_init_check(nullptr, nullptr)) {
    return Failure{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"};
  }
  keep_small_text_spacing(gtk_settings_get_default());
  gpu_rendering_ = has_gpu_render_node();
  web_context_ = make_web_context();
  register_asset_scheme(web_context_.get(), context_->assets);

  // The windows are made once the loop runs, and the setup hook runs right after them.
  post_to_ui([this] {
    if (!create_windows()) return;
    if (setup_hook_) {
      if (auto result = setup_hook_(*this); !result) {
        loop_failure_ = "the setup hook failed: " + result.error();
        gtk_main_quit();
      }
    }
  });
  gtk_main();

  windows_.clear();
  if (loop_failure_) return Failure{*loop_failure_};
  return {};
}

bool DesktopApplication::create_windows() {
  const GObjectPtr<GdkPixbuf> icon = make_icon(context_->default_window_icon);
  std::vector<std::string> scripts;
  for (const Plugin& plugin : plugins_) {
    if (!plugin.page_script.empty()) scripts.push_back(plugin.page_script);
  }
  for (const config::WindowSettings& settings : context_->config.windows) {
    if (!settings.create_at_start) continue;
    auto window =
        std::make_unique<ShellWindow>(*this, settings, web_context_.get(), scripts, icon.get());
    {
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
  for (auto& [label, window] : windows_) window->load_page();
  return true;
}

ShellWindow* DesktopApplication::find_window(std::string_view label) {
  if (!window_exists(label)) return nullptr;
  const auto found = windows_.find(label);
  return found != windows_.end() ? found->second.get() : nullptr;
}

void DesktopApplication::window_destroyed(const std::string& label) {
  bool last = false;
  {
    std::lock_guard lock(live_mutex_);
    live_labels_.erase(label);
    last = live_labels_.empty();
  }
  forget_listeners(label);
  // The window object is in the middle of its own destroy signal: free it later.
  post_to_ui([self = weak_from_this(), label] {
    if (const auto app = self.lock(); app && !app->window_exists(label)) {
      app->windows_.erase(label);
    }
  });
  if (last) gtk_main_quit();
}

void DesktopApplication::deliver(const std::string& label, std::string message) {
  post_to_ui([self = weak_from_this(), label, message = std::move(message)]() mutable {
    if (const auto app = self.lock()) {
      if (ShellWindow* window = app->find_window(label)) window->deliver(std::move(message));
    }
  });
}

void DesktopApplication::forget_listeners(const std::string& label) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(label);
}

Responder DesktopApplication::responder_for(const std::string& label,
                                            const std::optional<nlohmann::json>& id) {
  // Messages from the shell's own page scripts carry no id and get no answer.
  if (!id) return Responder([](Reply) {});
  return Responder([self = weak_from_this(), label, id = *id](Reply reply) {
    if (const auto app = self.lock()) {
      app->deliver(label, answer_message(id, reply.ok, reply.body));
    }
  });
}

void DesktopApplication::handle_message(ShellWindow& window, std::string_view text) {
  PageMessage message = read_page_message(text);
  if (!message.request) {
    responder_for(window.label(), message.id).reject(message.request.error());
    return;
  }
  route(window, message.id, message.request->cmd, message.request->args);
}

void DesktopApplication::route(ShellWindow& window, const std::optional<nlohmann::json>& id,
                               const std::string& cmd, const nlohmann::json& args) {
  Responder responder = responder_for(window.label(), id);
  const std::size_t dot = cmd.find('.');
  if (dot == std::string::npos) {
    Invocation invocation{cmd, args, shared_from_this(), window.label(), std::move(responder)};
    if (!invoke_handler_ || !invoke_handler_(invocation)) {
      invocation.responder.reject(not_found_text(cmd));
    }
    return;
  }

  // Shell and plugin operations: only what the permission table grants to this page.
  if (auto allowed = context_->permissions.check(cmd, window.label(), window.page_context());
      !allowed) {
    responder.reject(allowed.error());
    return;
  }
  const std::string_view group = std::string_view(cmd).substr(0, dot);
  const std::string_view operation = std::string_view(cmd).substr(dot + 1);
  bool handled = false;
  if (group == "window") {
    handled = run_window_operation(window, operation, responder);
  } else if (group == "event") {
    handled = run_event_operation(window, operation, args, responder);
  } else if (group == "app") {
    handled = run_app_operation(operation, responder);
  } else {
    for (const Plugin& plugin : plugins_) {
      if (plugin.name != group) continue;
      PluginCall call{operation, args, window, *this, *context_, std::move(responder)};
      handled = plugin.handle(call);
      if (!handled) responder = std::move(call.responder);
      break;
    }
  }
  if (!handled) responder.reject(not_found_text(cmd));
}

bool DesktopApplication::run_window_operation(ShellWindow& window, std::string_view operation,
                                              Responder& responder) {
  if (operation == "minimize") {
    window.minimize();
  } else if (operation == "toggleMaximize") {
    window.toggle_maximize();
  } else if (operation == "internalToggleMaximize") {
    // The double press on a drag region leaves a fixed-size window as it is.
    if (window.resizable()) window.toggle_maximize();
  } else if (operation == "close") {
    // Answered first: once closed, the page is gone.
    responder.resolve("null");
    window.close();
    return true;
  } else if (operation == "startDragging") {
    // A press already released by the time this arrives was a click: nothing to move.
    window.start_dragging();
  } else {
    return false;
  }
  responder.resolve("null");
  return true;
}

bool DesktopApplication::run_event_operation(ShellWindow& window, std::string_view operation,
                                             const nlohmann::json& args, Responder& responder) {
  const std::string* event = text_argument(args, "event");
  if (operation == "listen") {
    if (event == nullptr || event->empty()) {
      responder.reject("event.listen needs an event name");
      return true;
    }
    std::uint64_t id;
    {
      std::lock_guard lock(listeners_mutex_);
      id = next_listener_++;
      listeners_[window.label()].push_back({*event, id});
    }
    responder.resolve(std::to_string(id));
    return true;
  }
  if (operation == "unlisten") {
    const auto found = args.find("id");
    if (event != nullptr && found != args.end() && found->is_number_unsigned()) {
      const auto id = found->get<std::uint64_t>();
      std::lock_guard lock(listeners_mutex_);
      auto& listeners = listeners_[window.label()];
      std::erase_if(listeners, [&](const Listener& l) { return l.id == id && l.event == *event; });
    }
    responder.resolve("null");
    return true;
  }
  return false;
}

bool DesktopApplication::run_app_operation(std::string_view operation, Responder& responder) {
  const config::Identity& identity = context_->config.identity;
  if (operation == "name") {
    responder.resolve(quote(identity.product_name));
  } else if (operation == "version") {
    responder.resolve(quote(identity.version));
  } else if (operation == "identifier") {
    responder.resolve(quote(identity.identifier));
  } else {
    return false;
  }
  return true;
}

}  // namespace pairloom::shell::gtk
