// The hand-over from the splash window to the main window, four seconds after the windows
// have been created.
#pragma once

#include <chrono>
#include <memory>

#include "platform/result.hpp"
#include "shell/application.hpp"

namespace pairloom {

inline constexpr std::chrono::seconds kSplashHandoffDelay{4};
inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kSplashWindowLabel = "splashscreen";

// The setup hook: starts the hand-off on the task executor's timer when both windows exist.
// Always succeeds; without either window nothing happens.
Result<void> setup_splash_handoff(shell::Application& app);

// Shows and focuses the main window, then closes the splash window. Each request is posted
// to the event loop; a failed one (a window already gone) does not stop the others.
void hand_over_from_splash(const std::shared_ptr<shell::Window>& main,
                           const std::shared_ptr<shell::Window>& splash);

}  // namespace pairloom
