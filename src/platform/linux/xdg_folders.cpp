/*
 * Resolves the user's config and data folders from an absolute XDG variable, falling back to a
 * fixed folder below the home folder.
 */
#include "platform/linux/xdg_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace pairloom::platform {
namespace {

std::filesystem::path home() {
  // Home is a non-empty $HOME, else the effective user's password entry, else the root folder.
  if (const char* value = std::getenv("HOME"); value != nullptr && value[0] != '\0') return value;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) return entry->pw_dir;
  return "/";
}

// The rules ignore a relative value.
std::filesystem::path folder_from(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return home() / fallback_below_home;
}

}  // namespace

std::filesystem::path config_home() {
  return folder_from("XDG_CONFIG_HOME", ".config");
}
std::filesystem::path data_home() {
  return folder_from("XDG_DATA_HOME", ".local/share");
}

}  // namespace pairloom::platform
