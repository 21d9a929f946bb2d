/*
 * Keeps the arguments in one lazily built static store behind a mutex; setting replaces the whole
 * list, and reading returns a copy taken under the lock.
 */
#include "platform/command_line.hpp"

#include <mutex>

namespace pairloom::platform {
namespace {

struct Store {
  std::mutex mutex;
  std::vector<std::string> arguments;
};

Store& store() {
  static Store instance;
  return instance;
}

}  // namespace

void set_command_line(std::vector<std::string> arguments) {
  std::lock_guard lock(store().mutex);
  store().arguments = std::move(arguments);
}

std::vector<std::string> command_line() {
  std::lock_guard lock(store().mutex);
  // Returned by value, so the caller's copy never changes when set_command_line runs later.
  return store().arguments;
}

}  // namespace pairloom::platform
