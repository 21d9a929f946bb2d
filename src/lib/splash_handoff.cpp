#include "lib/splash_handoff.hpp"

namespace pairloom {

Result<void> setup_splash_handoff(shell::Application& app) {
  auto splash = app.get_window(kSplashWindowLabel);
  if (!splash) return {};
  auto main = app.get_window(kMainWindowLabel);
  if (!main) return {};
  app.tasks().spawn_after(kSplashHandoffDelay,
                          [main = std::move(main), splash = std::move(splash)] {
                            hand_over_from_splash(main, splash);
                          });
  return {};
}

void hand_over_from_splash(const std::shared_ptr<shell::Window>& main,
                           const std::shared_ptr<shell::Window>& splash) {
  // The user may have closed a window meanwhile; the remaining steps still run.
  (void)main->show();
  (void)main->set_focus();
  (void)splash->close();
}

}  // namespace pairloom
