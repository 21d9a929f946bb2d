// PageRouter: the one way both hosts (the GTK shell and the headless host) serve a page. It
// reads each message {id, cmd, args}, checks shell operations against the permission table,
// carries out the operations that are the same everywhere (events, the app's identity, the
// opener's checks), hands window, dialog and opener effects to the host's backend and the
// program's commands to the dispatcher, and frames every answer and event for the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.hpp"
#include "config/page_permissions.hpp"
#include "shell/application.hpp"
#include "shell/invocation.hpp"

namespace pairloom::shell {

enum class WindowOperation {
  minimize,
  toggle_maximize,
  internal_toggle_maximize,
  close,
  start_dragging,
};

// What a host does for the router. Every call but send comes on the thread that routes.
class PageBackend {
 public:
  virtual ~PageBackend() = default;

  // Hands a framed message to the page of a window; any thread. Dropped when the window is
  // gone by then.
  virtual void send(const std::string& window_label, std::string message) = 0;

  // Local for a page of the app's own origin, remote for anything else.
  virtual config::ExecutionContext page_context(const std::string& window_label) = 0;

  // Answered null by the router: "close" before it runs, the others after.
  virtual void window_operation(const std::string& window_label, WindowOperation operation) = 0;

  // The dialog and opener effects, once the router has checked the page's arguments; each
  // answers through the responder. False: the host cannot do it, and the responder is left
  // as it was.
  // The file or folder picker, with the page's arguments; answers the choice or null.
  virtual bool open_dialog(const std::string& window_label, const nlohmann::json& args,
                           Responder& responder) = 0;
  // Shows an item that exists in the file manager; answers null.
  virtual bool reveal_item(const std::string& window_label, const std::filesystem::path& path,
                           Responder& responder) = 0;
  // Opens a URL of the opener's scope with the system's handler; answers null.
  virtual bool open_url(const std::string& window_label, const std::string& url,
                        Responder& responder) = 0;

  // A message that could not be read and carries no id to answer.
  virtual void unanswered_refusal(std::string_view) {}
};

// Called for every program command; false means no command has that name.
using InvokeHandler = std::function<bool(Invocation&)>;

class PageRouter {
 public:
  // The backend and the application are held weakly: an answer that comes after either is
  // gone is dropped. The permission table outlives the router.
  PageRouter(std::weak_ptr<PageBackend> backend, std::weak_ptr<Application> app,
             const config::PagePermissions& permissions, config::Identity identity,
             InvokeHandler invoke);

  // One message of a window's page, as the page sent it.
  void handle_message(const std::string& window_label, std::string_view text);

  // Sends the event to every window whose page listens for it; any thread.
  void emit(std::string_view event, std::string_view payload_json);

  // A page that loads anew, or a window that is gone, starts without listeners.
  void forget_listeners(const std::string& window_label);

 private:
  struct Listener {
    std::string event;
    std::uint64_t id;
  };

  Responder responder_for(const std::string& window_label, const std::optional<nlohmann::json>& id);
  void route(const std::string& window_label, const std::string& cmd, nlohmann::json args,
             Responder responder);
  // False: no such operation, and the responder is left as it was.
  bool run_shell_operation(PageBackend& host, const std::string& window_label, std::string_view cmd,
                           const nlohmann::json& args, Responder& responder);
  bool run_event_operation(const std::string& window_label, std::string_view operation,
                           const nlohmann::json& args, Responder& responder);

  std::weak_ptr<PageBackend> backend_;
  std::weak_ptr<Application> app_;
  const config::PagePermissions& permissions_;
  config::Identity identity_;
  InvokeHandler invoke_;

  std::mutex listeners_mutex_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;  // by window label
  std::uint64_t next_listener_ = 1;
};

}  // namespace pairloom::shell
