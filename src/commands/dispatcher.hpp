// The native end of the command bridge: finds a command by name, runs inline commands at
// once and task commands on the shell's task executor, and answers through the responder.
#pragma once

#include "shell/invocation.hpp"

namespace pairloom {

// True when the name is a command: the invocation has been answered or moved into a task
// that will answer it. False: the invocation is untouched and the caller refuses the call.
bool handle_invoke(shell::Invocation& invocation);

// The shell's refusal of a name that matches no command.
using shell::command_not_found_text;

}  // namespace pairloom
