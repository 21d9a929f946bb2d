// The process's command-line arguments, the program path first. The host stores them once
// at start; commands read them from any thread.
#pragma once

#include <string>
#include <vector>

namespace pairloom::platform {

void set_command_line(std::vector<std::string> arguments);
std::vector<std::string> command_line();

}  // namespace pairloom::platform
