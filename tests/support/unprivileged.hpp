// Runs a piece of a test without the right to read what permissions forbid. A test
// process running as root would read any folder, so the piece then runs in a child process
// that has become the unprivileged user "nobody"; it hands back its result as text. The
// trees such a piece walks must lie where "nobody" can reach them.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pairloom::testing {

inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& piece) {
  if (::geteuid() != 0) return piece();
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(2);
    const std::string text = piece();
    for (std::size_t written = 0; written < text.size();) {
      const ssize_t n = ::write(channel[1], text.data() + written, text.size() - written);
      if (n <= 0) ::_exit(3);
      written += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

inline constexpr const char* kNoReachableTempText =
    "no temporary folder lets the user \"nobody\" through (TMPDIR, /tmp and /var/tmp)";

// The folder for a tree that a piece run by run_unprivileged walks: the temporary folder,
// unless a folder above it keeps other users out (a TMPDIR of mode 0700, as a private /tmp
// or pam_tmpdir gives); then /tmp or /var/tmp. Nothing when none of them lets "nobody" through.
inline std::optional<std::filesystem::path> temp_folder_others_can_reach() {
  std::error_code unset;
  const std::filesystem::path candidates[] = {std::filesystem::temp_directory_path(unset), "/tmp",
                                              "/var/tmp"};
  for (const std::filesystem::path& candidate : candidates) {
    if (candidate.empty()) continue;
    const auto reached = run_unprivileged(
        [&] { return std::string(::access(candidate.c_str(), X_OK) == 0 ? "" : "-"); });
    if (reached == "") return candidate;
  }
  return std::nullopt;
}

}  // namespace pairloom::testing
