// What start-up registers with the shell before any window exists; shared by the desktop
// program and the headless host.
#pragma once

#include "shell/state_registry.hpp"

namespace pairloom {

// ScannerState (no results), then CancelFlag (false).
void register_managed_state(shell::StateRegistry& registry);

}  // namespace pairloom
