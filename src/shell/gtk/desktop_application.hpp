// DesktopApplication: the shell's Application on GTK, and the page router's backend there. It
// owns the windows (touched only on the main loop), hands each page message to the router,
// carries out the window operations and the plugins' operations the router asks for, and
// delivers answers and events to the pages on the main loop.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_context.hpp"
#include "shell/application.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/plugin.hpp"
#include "shell/gtk/shell_builder.hpp"
#include "shell/page_router.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace pairloom::shell::gtk {

class ShellWindow;

class DesktopApplication final : public Application,
                                 public PageBackend,
                                 public std::enable_shared_from_this<DesktopApplication> {
 public:
  DesktopApplication();
  ~DesktopApplication() override;

  // Any thread.
  Result<void> emit(std::string_view event, std::string_view payload_json) override;
  std::shared_ptr<Window> get_window(std::string_view label) override;
  bool window_exists(std::string_view label) const;
  void send(const std::string& window_label, std::string message) override;

  // The router's backend, on the main loop.
  config::ExecutionContext page_context(const std::string& window_label) override;
  void window_operation(const std::string& window_label, WindowOperation operation) override;
  bool open_dialog(const std::string& window_label, const nlohmann::json& args,
                   Responder& responder) override;
  bool reveal_item(const std::string& window_label, const std::filesystem::path& path,
                   Responder& responder) override;
  bool open_url(const std::string& window_label, const std::string& url,
                Responder& responder) override;

  // Set by the builder before run.
  void add_plugin(Plugin plugin) { plugins_.push_back(std::move(plugin)); }
  void set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }
  void set_invoke_handler(InvokeHandler handler) { invoke_handler_ = std::move(handler); }

  // Main thread; returns when the event loop has ended, or with a failure.
  Result<void> run(config::AppContext context);

  // Main loop only.
  const config::AppContext& context() const { return *context_; }
  // Decided once at start-up: whether the web views may composite on the GPU.
  bool gpu_rendering() const { return gpu_rendering_; }
  ShellWindow* find_window(std::string_view label);
  void handle_message(ShellWindow& window, std::string_view text);
  void window_destroyed(const std::string& label);
  // Posts a message to the page of a window; dropped when the window is gone by then.
  void deliver(const std::string& label, std::string message);
  // A page that loads anew starts without listeners.
  void forget_listeners(const std::string& label);

 private:
  bool create_windows();
  // The operation of the plugin named, with these arguments; false when there is none.
  bool run_plugin(const std::string& window_label, std::string_view plugin,
                  std::string_view operation, const nlohmann::json& args, Responder& responder);

  std::optional<config::AppContext> context_;
  std::vector<Plugin> plugins_;
  SetupHook setup_hook_;
  InvokeHandler invoke_handler_;
  GObjectPtr<WebKitWebContext> web_context_;
  bool gpu_rendering_ = false;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows_;
  std::optional<std::string> loop_failure_;

  mutable std::mutex live_mutex_;
  std::set<std::string, std::less<>> live_labels_;

  // Made once the context is there, before any window.
  std::optional<PageRouter> router_;
};

}  // namespace pairloom::shell::gtk
