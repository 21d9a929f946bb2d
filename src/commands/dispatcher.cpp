#include "commands/dispatcher.hpp"

#include <exception>

#include "commands/command_table.hpp"

namespace pairloom {
namespace {

void run_body(CommandBody body, shell::Invocation& invocation) {
  try {
    body(invocation);
  } catch (const std::exception& error) {
    // Out of memory and the like: the page's call is answered, never left pending.
    invocation.responder.reject(error.what());
  }
}

}  // namespace

bool handle_invoke(shell::Invocation& invocation) {
  const Command* command = find_command(invocation.command);
  if (command == nullptr) return false;
  if (command->runs_on == RunsOn::kInline || !invocation.app) {
    run_body(command->body, invocation);
    return true;
  }
  auto app = invocation.app;
  app->tasks().spawn([body = command->body, task_invocation = std::move(invocation)]() mutable {
    run_body(body, task_invocation);
  });
  return true;
}

}  // namespace pairloom
