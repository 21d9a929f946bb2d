// What start-up registers with the shell before any window exists; shared by the desktop
// program and the headless host.
#pragma once

#include <string_view>

#include "shell/state_registry.hpp"

namespace pairloom {

inline constexpr int kStartupFailureStatus = 101;

// Writes the message as one line to standard error and ends the process at once with
// kStartupFailureStatus, running no destructor.
[[noreturn]] void fail_startup(std::string_view message);

// ScannerState (no results), then CancelFlag (false).
void register_managed_state(shell::StateRegistry& registry);

}  // namespace pairloom
