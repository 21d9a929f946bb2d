#include "headless_host.hpp"

#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "commands/json_writer.hpp"
#include "lib/app_setup.hpp"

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

bool HeadlessHost::handle_shell_operation(const nlohmann::json& id, const std::string& cmd,
                                          const nlohmann::json& args) {
  const auto text_arg = [&](const char* key) -> std::string {
    if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key];
    return {};
  };
  if (cmd == "window.minimize" || cmd == "window.toggleMaximize" ||
      cmd == "window.internalToggleMaximize" || cmd == "window.close" ||
      cmd == "window.startDragging" || cmd == "opener.revealItemInDir") {
    answer(id, true, "null");
    return true;
  }
  if (cmd == "event.listen") {
    const std::string event = text_arg("event");
    if (event.empty()) {
      answer(id, false, "event.listen needs an event name");
      return true;
    }
    std::uint64_t listener;
    {
      std::lock_guard lock(listeners_mutex_);
      listener = next_listener_++;
      listeners_[event].insert(listener);
    }
    answer(id, true, std::to_string(listener));
    return true;
  }
  if (cmd == "event.unlisten") {
    const std::string event = text_arg("event");
    if (args.is_object() && args.contains("id") && args["id"].is_number_unsigned()) {
      std::lock_guard lock(listeners_mutex_);
      auto found = listeners_.find(event);
      if (found != listeners_.end()) found->second.erase(args["id"].get<std::uint64_t>());
    }
    answer(id, true, "null");
    return true;
  }
  if (cmd == "dialog.open") {
    const char* pick = std::getenv("PAIRLOOM_HEADLESS_PICK");
    answer(id, true, pick != nullptr && *pick != '\0' ? json::encode_string(pick) : "null");
    return true;
  }
  if (cmd == "opener.openUrl") {
    if (url_in_scope(text_arg("url"))) {
      answer(id, true, "null");
    } else {
      answer(id, false, "opener.openUrl not allowed: the URL is outside the opener's scope");
    }
    return true;
  }
  return false;
}

void HeadlessHost::handle_line(std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  const auto request = nlohmann::json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    answer(nullptr, false, "a request must be a JSON object with an id and a cmd");
    return;
  }
  const auto id_found = request.find("id");
  const nlohmann::json id = id_found != request.end() ? *id_found : nlohmann::json(nullptr);
  const auto cmd_found = request.find("cmd");
  if (id_found == request.end() || id.is_null() || cmd_found == request.end() ||
      !cmd_found->is_string()) {
    answer(id, false, "a request must be a JSON object with an id and a cmd");
    return;
  }
  const std::string cmd = *cmd_found;
  const auto args_found = request.find("args");
  nlohmann::json args = args_found != request.end() ? *args_found : nlohmann::json::object();

  if (handle_shell_operation(id, cmd, args)) return;

  shell::Invocation invocation{
      cmd, std::move(args), app_, "main",
      shell::Responder([this, id](shell::Reply reply) { answer(id, reply.ok, reply.body); })};
  if (!handle_invoke(invocation)) {
    // Refuse here and drop the responder's own answer by answering through it.
    invocation.responder.reject(command_not_found_text(cmd));
  }
}

}  // namespace pairloom
