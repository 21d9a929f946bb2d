// The program's command-line arguments as the commands see them (argv[0] first), set once
// by the host at start.
#pragma once

#include <string>
#include <vector>

namespace pairloom {

void set_process_arguments(std::vector<std::string> arguments);
std::vector<std::string> process_arguments();

}  // namespace pairloom
