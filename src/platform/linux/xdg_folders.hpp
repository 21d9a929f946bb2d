// The user's base folders of the XDG base-directory rules, read from the environment on
// every call so that a test can point them elsewhere.
#pragma once

#include <filesystem>

namespace pairloom::platform {

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path config_home();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path data_home();

}  // namespace pairloom::platform
