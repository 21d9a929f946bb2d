/*
 * Registers a folder context-menu entry that starts the program on a folder, reads which folder
 * the program was started on, and shows a file in the file manager. setup_context_menu builds a
 * quoted command from the executable's path. It writes the menu text, icon and command under the
 * user's registry classes key, then writes the same entry for other file managers. The first step
 * that fails returns at once with that step's label followed by the system's error text.
 */
#include "commands/explorer_integration.hpp"

#include "platform/executable_path.hpp"
#include "platform/file_manager.hpp"
#include "platform/file_metadata.hpp"
#include "platform/folder_menu_entry.hpp"
#include "platform/path_text.hpp"
#include "platform/registry.hpp"
#include "platform/utf8.hpp"

namespace pairloom {
namespace {

constexpr std::string_view kMenuKey = "Software\\Classes\\Directory\\shell\\Pairloom";
constexpr std::string_view kMenuText = "Scan Duplicate File";

// Joins the step's label and the system's text as "label: error".
Failure step_failure(std::string_view what, const std::string& error) {
  std::string text(what);
  text += ": ";
  text += error;
  return Failure{std::move(text)};
}

std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

}  // namespace

Result<std::string> setup_context_menu() {
  const auto executable = platform::executable_path();
  if (!executable) return step_failure("Failed to get exe path", executable.error());
  const std::string program = platform::path_to_exact_text(*executable).value_or(std::string());
  // With a program at C:\P\pairloom.exe the command reads "C:\P\pairloom.exe" "%1"; the shell
  // replaces %1 with the clicked folder, and the quotes keep paths with spaces whole.
  const std::string command = in_quotes(program) + " " + in_quotes("%1");

  // Both keys close when they go out of scope, on every path.
  const auto key = platform::RegistryKey::create(kMenuKey);
  if (!key) return step_failure("Failed to create registry key", key.error());
  if (auto written = key->set_string("", kMenuText); !written) {
    return step_failure("Failed to set context menu text", written.error());
  }
  // The menu works without its icon, so a failure here is not reported.
  (void)key->set_string("Icon", in_quotes(program) + ",0");
  // The command subkey is created below the menu key, so it can exist only after the menu key and
  // its text are in place.
  const auto command_key = key->create_subkey("command");
  if (!command_key) return step_failure("Failed to create command subkey", command_key.error());
  if (auto written = command_key->set_string("", command); !written) {
    return step_failure("Failed to set command value", written.error());
  }
  // What file managers other than Explorer read: the menu text and the command once more.
  if (auto written = platform::write_folder_menu_entry(kMenuText, program); !written) {
    return step_failure("Failed to set command value", written.error());
  }
  return std::string("Context menu registered successfully");
}

std::optional<std::string> launch_dir(std::span<const std::string> arguments) {
  // arguments[0] is the program's own path, so fewer than two arguments means no folder was
  // passed.
  if (arguments.size() < 2) return std::nullopt;
  const std::string& candidate = arguments[1];
  // An argument starting with "--" is an option; text that is not UTF-8 is refused before any
  // metadata is read.
  if (candidate.starts_with("--") || !is_valid_utf8(candidate)) return std::nullopt;
  const auto metadata =
      platform::read_metadata(platform::path_from_text(candidate), platform::LinkMode::follow);
  // A missing path, an unreadable one, or anything that is not a folder after following links all
  // give nullopt.
  if (!metadata || metadata->kind != platform::FileKind::directory) return std::nullopt;
  return candidate;
}

Result<void> open_file_path(std::string_view path) {
  return platform::reveal_in_file_manager(platform::path_from_text(path));
}

}  // namespace pairloom
