// Invocation: one call of a command by a page, as the shell hands it to the dispatcher,
// with the Responder that answers the page exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/application.hpp"

namespace pairloom::shell {

// ok: body is the JSON text of the value; otherwise body is the failure text.
struct Reply {
  bool ok = false;
  std::string body;
};

class Responder {
 public:
  using Sink = std::function<void(Reply)>;

  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  // A responder dropped without an answer rejects the call, so no page call stays pending.
  ~Responder();

  void resolve(std::string json_text);
  void reject(std::string message);
  bool answered() const { return !sink_; }

 private:
  void answer(Reply reply);
  Sink sink_;
};

// The arguments as the page sent them: normally a JSON object; a raw byte payload is
// accepted by the channel but by no command.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The refusal of a call whose name is neither a program command nor a shell operation.
std::string command_not_found_text(std::string_view name);

struct Invocation {
  std::string command;
  InvokeBody body;
  AppHandle app;
  std::string window_label;
  Responder responder;
};

}  // namespace pairloom::shell
