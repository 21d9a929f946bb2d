/*
 * Builds a host with no window that drives the program's page router from text lines. The Backend
 * sends every outgoing message through one line writer. The headless application runs commands on
 * a task pool, and its events come back through the router, so answers from tasks use the same
 * writer. The router is built last, from the backend, the application and the permissions; the
 * application's event callback reaches it through this. finish joins the task pool, and the
 * destructor calls it.
 */
#include "headless_host.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "commands/dispatcher.hpp"
#include "config/app_config.hpp"
#include "lib/app_setup.hpp"
#include "platform/volumes.hpp"
#include "shell/page_framing.hpp"

namespace pairloom {
namespace {

// Uses the hardware core count, with a floor of four threads: 2 cores give 4 and 16 give 16.
// hardware_concurrency returns 0 when the count is unknown, which also gives 4.
std::size_t task_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 4 ? 4 : cores;
}

// Falls back to a default-constructed Identity when make_app_config yields nothing.
config::Identity program_identity() {
  auto config = config::make_app_config();
  return config ? config->identity : config::Identity{};
}

}  // namespace

// No window and no desktop: window operations do nothing, the picker answers from
// PAIRLOOM_HEADLESS_PICK (a path; unset or empty is a cancelled pick), and the opener opens
// nothing.
class HeadlessHost::Backend final : public shell::PageBackend {
 public:
  explicit Backend(LineWriter write_line) : write_line_(std::move(write_line)) {}

  // Task threads and the request thread may send at once. The lock keeps each line whole, and
  // unanswered_refusal takes the same lock.
  void send(const std::string&, std::string message) override {
    std::lock_guard lock(write_mutex_);
    write_line_(message);
  }

  config::ExecutionContext page_context(const std::string&) override {
    return config::ExecutionContext::local;
  }

  void window_operation(const std::string&, shell::WindowOperation) override {}

  bool open_dialog(const std::string&, const nlohmann::json&,
                   shell::Responder& responder) override {
    const char* pick = std::getenv("PAIRLOOM_HEADLESS_PICK");
    responder.resolve(pick != nullptr && *pick != '\0' ? shell::quote(pick) : "null");
    return true;
  }

  bool reveal_item(const std::string&, const std::filesystem::path&,
                   shell::Responder& responder) override {
    responder.resolve("null");
    return true;
  }

  bool open_url(const std::string&, const std::string&, shell::Responder& responder) override {
    responder.resolve("null");
    return true;
  }

  void unanswered_refusal(std::string_view error) override {
    // Nothing on the channel to answer: say it where whoever drives the host can see it.
    std::string line = "pairloom-headless: message refused: ";
    line += error;
    line += '\n';
    std::lock_guard lock(write_mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

 private:
  LineWriter write_line_;
  std::mutex write_mutex_;
};

HeadlessHost::HeadlessHost(LineWriter write_line)
    : backend_(std::make_shared<Backend>(std::move(write_line))),
      permissions_(config::make_page_permissions()),
      app_(std::make_shared<shell::HeadlessApplication>(
          task_threads(), [this](std::string_view event,
                                 std::string_view payload) { router_->emit(event, payload); })),
      router_(std::make_unique<shell::PageRouter>(backend_, app_, permissions_, program_identity(),
                                                  handle_invoke)) {
  // Registered before the optional volume sources are added to the same state.
  register_managed_state(app_->state());
  // A mount table of a test's own, which get_disks lists instead of the process's.
  const char* mount_table = std::getenv("PAIRLOOM_HEADLESS_MOUNT_TABLE");
  // An empty variable counts as unset, so the process's own mount table stays in use.
  if (mount_table != nullptr && *mount_table != '\0') {
    auto sources = std::make_shared<platform::VolumeSources>();
    sources->mount_table = mount_table;
    app_->state().manage(std::move(sources));
  }
}

// Joining here makes tasks finish while the router they emit through still exists.
HeadlessHost::~HeadlessHost() {
  finish();
}

void HeadlessHost::finish() {
  app_->tasks().join();
}

void HeadlessHost::handle_line(std::string_view line) {
  // Lines holding only spaces, tabs or carriage returns are skipped, so blank lines in CRLF input
  // reach no handler.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  router_->handle_message(kWindowLabel, line);
}

}  // namespace pairloom
