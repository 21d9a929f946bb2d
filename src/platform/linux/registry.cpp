// The settings store on Linux: $XDG_CONFIG_HOME/pairloom/registry, where a key is a folder
// and a value a file holding its text. The default value of a key is the file "@", the
// name regedit's export files give it.
#include "platform/registry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/linux/unique_fd.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {

// Every value and subkey is opened relative to this descriptor, never by a full path.
struct RegistryKey::Handle {
  UniqueFd folder;
};

namespace {

// O_PATH gives a handle only for the *at calls; O_NOFOLLOW refuses a key folder that is a link.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A key or value name must stay one folder entry.
bool is_valid_name(std::string_view name) {
  // Rejecting ".", "..", "/" and NUL keeps each name one entry inside the key's folder; "a/b" and
  // ".." both return false.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string value_file(std::string_view name) {
  // Both set_string("") and get_string("") use "@", so a value explicitly named "@" shares that
  // file.
  return name.empty() ? "@" : std::string(name);
}

Result<UniqueFd> create_folder_in(int parent, std::string_view name) {
  if (!is_valid_name(name)) return os_failure(EINVAL);
  const std::string entry(name);
  // EEXIST is accepted, so an existing key is simply opened; if the name is a plain file, the
  // O_DIRECTORY open fails with ENOTDIR.
  if (::mkdirat(parent, entry.c_str(), 0700) != 0 && errno != EEXIST) return os_failure(errno);
  UniqueFd folder(::openat(parent, entry.c_str(), kFolderFlags));
  if (!folder.valid()) return os_failure(errno);
  return folder;
}

}  // namespace

RegistryKey::RegistryKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

Result<RegistryKey> RegistryKey::create(std::string_view path) {
  const std::filesystem::path root = config_home() / "pairloom" / "registry";
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) return os_failure(error.value());
  UniqueFd folder(::open(root.c_str(), kFolderFlags));
  if (!folder.valid()) return os_failure(errno);

  while (!path.empty()) {
    // Parts are split at backslashes: "A\\B" creates or opens A, then B inside it; a leading or
    // doubled backslash yields an empty part, which fails with EINVAL.
    const std::size_t split = path.find('\\');
    auto next = create_folder_in(folder.get(), path.substr(0, split));
    if (!next) return Failure{next.error()};
    folder = std::move(*next);
    // npos ends the loop, and so does a trailing backslash; an empty path returns the root key
    // itself.
    path = split == std::string_view::npos ? std::string_view() : path.substr(split + 1);
  }
  return RegistryKey(std::make_unique<Handle>(Handle{std::move(folder)}));
}

Result<RegistryKey> RegistryKey::create_subkey(std::string_view name) const {
  auto folder = create_folder_in(handle_->folder.get(), name);
  if (!folder) return Failure{folder.error()};
  return RegistryKey(std::make_unique<Handle>(Handle{std::move(*folder)}));
}

Result<void> RegistryKey::set_string(std::string_view name, std::string_view data) const {
  const std::string file = value_file(name);
  if (!is_valid_name(file)) return os_failure(EINVAL);
  // Written aside and renamed over the value, so that a reader never sees half a value.
  const std::string scratch = ".new-" + file;
  const int folder = handle_->folder.get();
  // Mode 0600, before the umask, keeps value files to their owner.
  UniqueFd out(::openat(folder, scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.valid()) return os_failure(errno);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = ::write(out.get(), data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const int error = errno;
      ::unlinkat(folder, scratch.c_str(), 0);
      return os_failure(error);
    }
    done += static_cast<std::size_t>(written);
  }
  // An error reported at close fails the value like a write error, and the scratch file is removed
  // instead of renamed.
  int error = out.close_checked();
  if (error == 0 && ::renameat(folder, scratch.c_str(), folder, file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder, scratch.c_str(), 0);
    return os_failure(error);
  }
  return {};
}

Result<std::string> RegistryKey::get_string(std::string_view name) const {
  const std::string file = value_file(name);
  if (!is_valid_name(file)) return os_failure(EINVAL);
  UniqueFd in(::openat(handle_->folder.get(), file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return os_failure(errno);
  std::string data;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return os_failure(errno);
    // Reading stops at end of file, so an empty value file gives an empty string.
    if (got == 0) return data;
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace pairloom::platform
