// The desktop program: assembles the shell, builds the application context on a thread
// with a large stack and hands the main thread to the window event loop.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatcher.hpp"
#include "config/app_context.hpp"
#include "config/embedded_assets.hpp"
#include "lib/app_setup.hpp"
#include "lib/splash_handoff.hpp"
#include "platform/free_memory.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/process_arguments.hpp"
#include "platform/stack_thread.hpp"
#include "shell/gtk/shell_builder.hpp"

namespace pairloom {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

void run() {
  shell::gtk::ShellBuilder builder;
  register_managed_state(builder.state());
  builder.plugin(shell::gtk::dialog_plugin());
  builder.plugin(shell::gtk::opener_plugin());
  builder.setup(setup_splash_handoff);
  builder.invoke_handler(handle_invoke);

  std::optional<Result<config::AppContext>> context;
  const config::AssetTable& assets = config::embedded_asset_table();
  auto started = run_on_thread_with_stack(kContextThreadStack, "app-context-gen", [&] {
    try {
      context.emplace(config::context_thread_main(assets));
    } catch (const std::exception& error) {
      context.emplace(Failure{error.what()});
    }
  });
  if (!started) fail_startup("unable to create thread with 8MiB stack: " + started.error());
  if (!context || !context->ok()) {
    fail_startup("creating the generated application context failed: " +
                 (context ? context->error() : std::string("no context")));
  }

  const auto result = builder.run(std::move(context->value()));
  fail_startup("error while running the application: " + result.error());
}

}  // namespace
}  // namespace pairloom

int main(int argc, char** argv) {
  // A scan holds many folders and files open at once; a low soft limit would only slow it.
  pairloom::platform::raise_open_file_limit();
  pairloom::platform::keep_free_memory_returnable();
  try {
    pairloom::set_process_arguments(std::vector<std::string>(argv, argv + argc));
    pairloom::run();
  } catch (const std::exception& error) {
    // A thread or memory the shell could not have (its task executor starts its threads as
    // the builder is made): a failed start-up like any other, not an abort.
    pairloom::fail_startup(std::string("error while running the application: ") + error.what());
  }
}
