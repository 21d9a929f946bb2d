// The table of the program's commands: name, where it runs, and its body. A body decodes
// its arguments, runs the command and answers through the invocation's responder.
#pragma once

#include <span>
#include <string_view>

#include "shell/invocation.hpp"

namespace pairloom {

enum class RunsOn {
  kInline,  // inside the dispatcher, on the thread that delivers the invocation
  kTask,    // as one task on the shell's task executor
};

using CommandBody = void (*)(shell::Invocation&);

struct Command {
  std::string_view name;
  RunsOn runs_on;
  CommandBody body;
};

std::span<const Command> command_table();

// Exact, case-sensitive match of the whole name; null when no command has it.
const Command* find_command(std::string_view name);

}  // namespace pairloom
