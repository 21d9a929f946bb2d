/*
 * Ends a failed start-up with one line on standard error, and registers the scanner's state and
 * cancel flag with the shell.
 */
#include "lib/app_setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/scan_results.hpp"

namespace pairloom {

void fail_startup(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  // _Exit flushes no stream, so every open stream is flushed first or the message could be lost.
  std::fflush(nullptr);
  std::_Exit(kStartupFailureStatus);
}

void register_managed_state(shell::StateRegistry& registry) {
  registry.manage(std::make_shared<engine::ScannerState>());
  registry.manage(std::make_shared<engine::CancelFlag>());
}

}  // namespace pairloom
