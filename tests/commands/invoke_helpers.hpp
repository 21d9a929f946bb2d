// Runs one command through the dispatcher as the shell would and waits for its answer.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "lib/app_setup.hpp"
#include "shell/headless_application.hpp"

namespace pairloom::testing {

inline std::shared_ptr<shell::HeadlessApplication> make_test_app(
    shell::HeadlessApplication::EventSink sink = {}) {
  auto app = std::make_shared<shell::HeadlessApplication>(2, std::move(sink));
  register_managed_state(app->state());
  return app;
}

// The reply, or nullopt when the dispatcher did not know the name.
inline std::optional<shell::Reply> invoke(const shell::AppHandle& app, const std::string& command,
                                          shell::InvokeBody body) {
  auto promise = std::make_shared<std::promise<shell::Reply>>();
  auto answer = promise->get_future();
  shell::Invocation invocation{
      command, std::move(body), app, "main",
      shell::Responder([promise](shell::Reply reply) { promise->set_value(std::move(reply)); })};
  if (!handle_invoke(invocation)) return std::nullopt;
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return shell::Reply{false, "timed out"};
  }
  return answer.get();
}

inline std::optional<shell::Reply> invoke_json(const shell::AppHandle& app,
                                               const std::string& command, const char* args) {
  return invoke(app, command, nlohmann::json::parse(args));
}

}  // namespace pairloom::testing
