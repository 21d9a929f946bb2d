// The folder entry as a desktop entry for inode/directory under
// $XDG_DATA_HOME/applications, hidden from the application menus.
#include "platform/folder_menu_entry.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/linux/desktop_entry_names.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

// A string value of a desktop entry: backslash and line breaks escaped.
std::string escape_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One quoted argument of the Exec key: inside the quotes ", `, $ and \ take a backslash,
// and a literal percent sign is doubled so that it is no field code.
std::string quote_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path scratch = path.string() + ".new";
  UniqueFd out(::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out.valid()) return os_failure(errno);
  std::size_t done = 0;
  int error = 0;
  while (error == 0 && done < content.size()) {
    const ssize_t written = ::write(out.get(), content.data() + done, content.size() - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (const int closed = out.close_checked(); error == 0) error = closed;
  if (error == 0 && ::rename(scratch.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(scratch.c_str());
    return os_failure(error);
  }
  return {};
}

}  // namespace

Result<void> write_folder_menu_entry(std::string_view menu_text, std::string_view executable) {
  const std::filesystem::path folder = data_home() / "applications";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return os_failure(error.value());

  std::string entry = "[Desktop Entry]\nType=Application\nName=";
  entry += escape_value(menu_text);
  entry += "\nExec=";
  entry += escape_value(quote_exec_argument(executable));
  entry += " %f\nMimeType=inode/directory;\nNoDisplay=true\nTerminal=false\n";
  return write_file(folder / kFolderMenuEntryId, entry);
}

}  // namespace pairloom::platform
