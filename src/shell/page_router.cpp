/*
 * Routes each page message. Names without a dot go to the program's invoke handler. Dotted names
 * are shell operations, checked against the permission table and then run on the backend. Every
 * call gets a Responder. Event listeners are kept per window label under a mutex, and emit sends
 * an event once to each window listening for it.
 */
#include "shell/page_router.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/os_error.hpp"
#include "shell/operation_arguments.hpp"
#include "shell/page_framing.hpp"
#include "shell/page_request.hpp"
#include "shell/path_argument.hpp"

namespace pairloom::shell {
namespace {

struct WindowOperationName {
  std::string_view name;
  WindowOperation operation;
};

constexpr WindowOperationName kWindowOperations[] = {
    {"minimize", WindowOperation::minimize},
    {"toggleMaximize", WindowOperation::toggle_maximize},
    {"internalToggleMaximize", WindowOperation::internal_toggle_maximize},
    {"close", WindowOperation::close},
    {"startDragging", WindowOperation::start_dragging},
};

}  // namespace

PageRouter::PageRouter(std::weak_ptr<PageBackend> backend, std::weak_ptr<Application> app,
                       const config::PagePermissions& permissions, config::Identity identity,
                       InvokeHandler invoke)
    : backend_(std::move(backend)),
      app_(std::move(app)),
      permissions_(permissions),
      identity_(std::move(identity)),
      invoke_(std::move(invoke)) {}

// The reply is framed with the page's own id, which is copied into the sink. It is sent to the
// window the message came from, and only while the backend is still alive.
Responder PageRouter::responder_for(const std::string& window_label,
                                    const std::optional<nlohmann::json>& id) {
  // Messages without an id (the shell's own page scripts send such) get no answer.
  if (!id) return Responder([](Reply) {});
  return Responder([backend = backend_, window_label, id = *id](Reply reply) {
    if (const auto host = backend.lock()) {
      host->send(window_label, answer_message(id, reply.ok, reply.body));
    }
  });
}

// A message that cannot be read is rejected through its responder when it carried an id. Otherwise
// the refusal goes to the backend's unanswered_refusal, since the page waits for no answer.
void PageRouter::handle_message(const std::string& window_label, std::string_view text) {
  PageMessage message = read_page_message(text);
  if (!message.request) {
    if (message.id) {
      responder_for(window_label, message.id).reject(message.request.error());
    } else if (const auto host = backend_.lock()) {
      host->unanswered_refusal(message.request.error());
    }
    return;
  }
  route(window_label, message.request->cmd, std::move(message.request->args),
        responder_for(window_label, message.id));
}

void PageRouter::route(const std::string& window_label, const std::string& cmd, nlohmann::json args,
                       Responder responder) {
  // No dot means a program command. When the handler is missing or returns false for the name, the
  // call is refused as not found.
  if (cmd.find('.') == std::string::npos) {
    Invocation invocation{cmd, std::move(args), app_.lock(), window_label, std::move(responder)};
    if (!invoke_ || !invoke_(invocation)) {
      invocation.responder.reject(command_not_found_text(cmd));
    }
    return;
  }
  // Shell operations: only what the permission table grants to this window's page.
  const auto host = backend_.lock();
  // With the backend gone, the responder is destroyed unanswered, and its rejection finds no
  // backend to send through either.
  if (!host) return;
  // Permission depends on the command, the window label and whether that window's page is local or
  // remote. The check's error text becomes the refusal.
  if (auto allowed = permissions_.check(cmd, window_label, host->page_context(window_label));
      !allowed) {
    responder.reject(allowed.error());
    return;
  }
  if (!run_shell_operation(*host, window_label, cmd, args, responder)) {
    responder.reject(command_not_found_text(cmd));
  }
}

bool PageRouter::run_shell_operation(PageBackend& host, const std::string& window_label,
                                     std::string_view cmd, const nlohmann::json& args,
                                     Responder& responder) {
  // route calls this only with a dot present. For "window.minimize", group is "window" and
  // operation is "minimize".
  const std::size_t dot = cmd.find('.');
  const std::string_view group = cmd.substr(0, dot);
  const std::string_view operation = cmd.substr(dot + 1);

  if (group == "window") {
    const auto* found =
        std::find_if(std::begin(kWindowOperations), std::end(kWindowOperations),
                     [&](const WindowOperationName& entry) { return entry.name == operation; });
    if (found == std::end(kWindowOperations)) return false;
    if (found->operation == WindowOperation::close) {
      // Answered first: once closed, the page is gone.
      responder.resolve("null");
      host.window_operation(window_label, found->operation);
    } else {
      host.window_operation(window_label, found->operation);
      responder.resolve("null");
    }
    return true;
  }
  if (group == "event") return run_event_operation(window_label, operation, args, responder);
  if (group == "app") {
    if (operation == "name") {
      responder.resolve(quote(identity_.product_name));
    } else if (operation == "version") {
      responder.resolve(quote(identity_.version));
    } else if (operation == "identifier") {
      responder.resolve(quote(identity_.identifier));
    } else {
      return false;
    }
    return true;
  }
  // These calls pass the responder on to the backend, which answers it. The backend's bool return
  // decides whether the name counts as unknown.
  if (cmd == "dialog.open") return host.open_dialog(window_label, args, responder);
  if (cmd == "opener.openUrl") {
    const std::string* url = text_argument(args, "url");
    // A missing or non-text url gets the same refusal as one out of scope, and the call counts as
    // handled.
    if (url == nullptr || !permissions_.url_in_scope(*url)) {
      responder.reject("opener.openUrl not allowed: the URL is outside the opener's scope");
      return true;
    }
    return host.open_url(window_label, *url, responder);
  }
  if (cmd == "opener.revealItemInDir") {
    const std::string* given = text_argument(args, "path");
    if (given == nullptr) {
      responder.reject("opener.revealItemInDir needs a path");
      return true;
    }
    if (path_holds_nul(*given)) {
      responder.reject(std::string(kPathHoldsNulText));
      return true;
    }
    std::error_code error;
    // A relative path resolves against the current directory. symlink_status checks the link
    // itself, so a dangling link still counts as existing. A failed lookup is refused with its own
    // error text, and a missing path with ENOENT's.
    const std::filesystem::path path = std::filesystem::absolute(*given, error);
    if (error || !std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      responder.reject(os_error_text(error ? error.value() : ENOENT));
      return true;
    }
    return host.reveal_item(window_label, path, responder);
  }
  return false;
}

bool PageRouter::run_event_operation(const std::string& window_label, std::string_view operation,
                                     const nlohmann::json& args, Responder& responder) {
  const std::string* event = text_argument(args, "event");
  if (operation == "listen") {
    if (event == nullptr || event->empty()) {
      responder.reject("event.listen needs an event name");
      return true;
    }
    // Ids come from one counter shared by all windows and events, so a window can hold several
    // listeners for one event, each with its own id.
    std::uint64_t id;
    {
      std::lock_guard lock(listeners_mutex_);
      id = next_listener_++;
      listeners_[window_label].push_back({*event, id});
    }
    responder.resolve(std::to_string(id));
    return true;
  }
  if (operation == "unlisten") {
    const auto found = args.find("id");
    // unlisten resolves null in every case: a missing event, a bad id or no match changes nothing.
    // A listener is removed only when both its id and its event match.
    if (event != nullptr && found != args.end() && found->is_number_unsigned()) {
      const auto id = found->get<std::uint64_t>();
      std::lock_guard lock(listeners_mutex_);
      if (auto listeners = listeners_.find(window_label); listeners != listeners_.end()) {
        std::erase_if(listeners->second,
                      [&](const Listener& l) { return l.id == id && l.event == *event; });
      }
    }
    responder.resolve("null");
    return true;
  }
  return false;
}

// Labels are collected under the lock and sent after it is released, so sending never holds the
// listener mutex. A window gets the message once, however many listeners it has for the event.
void PageRouter::emit(std::string_view event, std::string_view payload_json) {
  std::vector<std::string> labels;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [label, listeners] : listeners_) {
      const bool listens = std::any_of(listeners.begin(), listeners.end(),
                                       [&](const Listener& l) { return l.event == event; });
      if (listens) labels.push_back(label);
    }
  }
  if (labels.empty()) return;
  const auto host = backend_.lock();
  if (!host) return;
  const std::string message = event_message(event, payload_json);
  for (const std::string& label : labels) host->send(label, message);
}

// Drops all of the window's listeners. Ids already handed out are not reused, since the counter
// only grows.
void PageRouter::forget_listeners(const std::string& window_label) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(window_label);
}

}  // namespace pairloom::shell
