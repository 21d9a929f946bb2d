#include "headless_host.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "commands/disk_list.hpp"
#include "commands/json_writer.hpp"
#include "commands/reply_encoding.hpp"
#include "lib/app_setup.hpp"
#include "platform/volumes.hpp"
#include "shell/page_request.hpp"
#include "shell/path_argument.hpp"

namespace pairloom {
namespace {

std::size_t task_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 4 ? 4 : cores;
}

bool url_in_scope(std::string_view url) {
  for (std::string_view scheme : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

}  // namespace

HeadlessHost::HeadlessHost(LineWriter write_line)
    : write_line_(std::move(write_line)),
      app_(std::make_shared<shell::HeadlessApplication>(
          task_threads(), [this](std::string_view event, std::string_view payload) {
            emit_event(event, payload);
          })) {
  register_managed_state(app_->state());
  const char* mount_table = std::getenv("PAIRLOOM_HEADLESS_MOUNT_TABLE");
  if (mount_table != nullptr && *mount_table != '\0') mount_table_ = mount_table;
}

HeadlessHost::~HeadlessHost() {
  finish();
}

void HeadlessHost::finish() {
  app_->tasks().join();
}

void HeadlessHost::answer(const nlohmann::json& id, bool ok, std::string_view body) {
  std::string line = "{\"id\":";
  line += id.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (ok) {
    line += ",\"ok\":true,\"value\":";
    line += body;
  } else {
    line += ",\"ok\":false,\"error\":";
    json::append_string(line, body);
  }
  line += '}';
  std::lock_guard lock(write_mutex_);
  write_line_(line);
}

void HeadlessHost::emit_event(std::string_view event, std::string_view payload_json) {
  {
    std::lock_guard lock(listeners_mutex_);
    auto found = listeners_.find(event);
    if (found == listeners_.end() || found->second.empty()) return;
  }
  std::string line = "{\"event\":";
  json::append_string(line, event);
  line += ",\"payload\":";
  line += payload_json;
  line += '}';
  std::lock_guard lock(write_mutex_);
  write_line_(line);
}

shell::Responder HeadlessHost::responder_for(const std::optional<nlohmann::json>& id) {
  // A message without an id gets no answer.
  if (!id) return shell::Responder([](shell::Reply) {});
  return shell::Responder([this, id = *id](shell::Reply reply) { answer(id, reply.ok, reply.body); });
}

void HeadlessHost::refuse(const std::optional<nlohmann::json>& id, std::string_view error) {
  if (id) return answer(*id, false, error);
  // Nothing on the channel to answer: say it where whoever drives the host can see it.
  std::string line = "pairloom-headless: message refused: ";
  line += error;
  line += '\n';
  std::lock_guard lock(write_mutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool HeadlessHost::handle_shell_operation(shell::Responder& responder, const std::string& cmd,
                                          const nlohmann::json& args) {
  const auto text_arg = [&](const char* key) -> std::string {
    if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key];
    return {};
  };
  if (cmd == "window.minimize" || cmd == "window.toggleMaximize" ||
      cmd == "window.internalToggleMaximize" || cmd == "window.close" ||
      cmd == "window.startDragging") {
    responder.resolve("null");
    return true;
  }
  if (cmd == "opener.revealItemInDir") {
    if (shell::path_holds_nul(text_arg("path"))) {
      responder.reject(std::string(shell::kPathHoldsNulText));
    } else {
      responder.resolve("null");
    }
    return true;
  }
  if (cmd == "event.listen") {
    const std::string event = text_arg("event");
    if (event.empty()) {
      responder.reject("event.listen needs an event name");
      return true;
    }
    std::uint64_t listener;
    {
      std::lock_guard lock(listeners_mutex_);
      listener = next_listener_++;
      listeners_[event].insert(listener);
    }
    responder.resolve(std::to_string(listener));
    return true;
  }
  if (cmd == "event.unlisten") {
    const std::string event = text_arg("event");
    if (args.is_object() && args.contains("id") && args["id"].is_number_unsigned()) {
      std::lock_guard lock(listeners_mutex_);
      auto found = listeners_.find(event);
      if (found != listeners_.end()) found->second.erase(args["id"].get<std::uint64_t>());
    }
    responder.resolve("null");
    return true;
  }
  if (cmd == "dialog.open") {
    const char* pick = std::getenv("PAIRLOOM_HEADLESS_PICK");
    responder.resolve(pick != nullptr && *pick != '\0' ? json::encode_string(pick) : "null");
    return true;
  }
  if (cmd == "opener.openUrl") {
    if (url_in_scope(text_arg("url"))) {
      responder.resolve("null");
    } else {
      responder.reject("opener.openUrl not allowed: the URL is outside the opener's scope");
    }
    return true;
  }
  return false;
}

void HeadlessHost::handle_line(std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  shell::PageMessage message = shell::read_page_message(line);
  if (!message.request) {
    refuse(message.id, message.request.error());
    return;
  }
  shell::PageRequest& request = *message.request;
  shell::Responder responder = responder_for(message.id);
  if (handle_shell_operation(responder, request.cmd, request.args)) return;
  if (request.cmd == "get_disks" && mount_table_) {
    platform::VolumeSources sources;
    sources.mount_table = *mount_table_;
    responder.resolve(encode_disk_list(disks_from_volumes(platform::list_volumes(sources))));
    return;
  }

  shell::Invocation invocation{request.cmd, std::move(request.args), app_, "main",
                               std::move(responder)};
  if (!handle_invoke(invocation)) {
    invocation.responder.reject(command_not_found_text(request.cmd));
  }
}

}  // namespace pairloom
