/*
 * Keeps the arguments in one process-wide list guarded by a mutex, both created on first use.
 */
#include "platform/process_arguments.hpp"

#include <mutex>

namespace pairloom {
namespace {

std::mutex& arguments_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& stored_arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void set_process_arguments(std::vector<std::string> arguments) {
  std::lock_guard lock(arguments_mutex());
  stored_arguments() = std::move(arguments);
}

std::vector<std::string> process_arguments() {
  std::lock_guard lock(arguments_mutex());
  // Returns a copy made under the lock, so a later set leaves the caller's list unchanged.
  return stored_arguments();
}

}  // namespace pairloom
