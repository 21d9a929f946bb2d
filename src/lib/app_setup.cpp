#include "lib/app_setup.hpp"

#include <memory>

#include "engine/scan_results.hpp"

namespace pairloom {

void register_managed_state(shell::StateRegistry& registry) {
  registry.manage(std::make_shared<engine::ScannerState>());
  registry.manage(std::make_shared<engine::CancelFlag>());
}

}  // namespace pairloom
