// scan_bench: one whole duplicate scan through the command dispatcher, as the page runs it:
// advanced_scan, wait for scan_complete, then every group read with get_scan_page.
//
//   scan_bench [--mode fast|deep] [--exclude PATH]... [--types CAT,...] [--groups-out FILE]
//              [--scan-only] DIR
//
// Prints one JSON line {"groups":…,"files":…,"wasted_bytes":…,"scan_seconds":…,
// "read_back_seconds":…}: the scan from advanced_scan to scan_complete, and apart from it
// the read-back of every group as get_scan_page JSON on one thread (what the page pays when
// it loads every group). --scan-only ends the process at scan_complete, without the
// read-back, so that a whole-process timing or peak memory is the scan's own; it prints
// only {"scan_seconds":…}. With --groups-out, writes every group as one line: its paths
// relative to DIR, sorted bytewise, joined by a tab; the lines sorted bytewise.
//
// The walk alone: --types none (no category bears that name, so no file is kept and none is
// read); the confirmation's share is a whole scan's time minus that.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "lib/app_setup.hpp"
#include "shell/headless_application.hpp"

namespace {

using pairloom::shell::HeadlessApplication;

struct Options {
  std::string mode = "deep";
  std::vector<std::string> exclusions;
  std::vector<std::string> types = {"all"};
  std::optional<std::string> groups_out;
  bool scan_only = false;
  std::string root;
};

int usage() {
  std::cerr << "usage: scan_bench [--mode fast|deep] [--exclude PATH]... [--types CAT,...] "
               "[--groups-out FILE] [--scan-only] DIR\n";
  return 2;
}

std::vector<std::string> split_commas(std::string_view text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--mode" && has_value) {
      options.mode = argv[++i];
    } else if (arg == "--exclude" && has_value) {
      options.exclusions.emplace_back(argv[++i]);
    } else if (arg == "--types" && has_value) {
      options.types = split_commas(argv[++i]);
    } else if (arg == "--groups-out" && has_value) {
      options.groups_out = argv[++i];
    } else if (arg == "--scan-only") {
      options.scan_only = true;
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 1) return std::nullopt;
  options.root = positional[0];
  return options;
}

// Waits for scan_complete from the scan thread.
class CompletionSignal {
 public:
  void notify() {
    {
      std::lock_guard lock(mutex_);
      complete_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return complete_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool complete_ = false;
};

// One command through the dispatcher; the reply's JSON value, or the failure text thrown.
nlohmann::json invoke(const pairloom::shell::AppHandle& app, std::string command,
                      nlohmann::json args) {
  auto promise = std::make_shared<std::promise<pairloom::shell::Reply>>();
  auto answer = promise->get_future();
  pairloom::shell::Invocation invocation{
      std::move(command), std::move(args), app, "main",
      pairloom::shell::Responder(
          [promise](pairloom::shell::Reply reply) { promise->set_value(std::move(reply)); })};
  if (!pairloom::handle_invoke(invocation)) throw std::runtime_error("unknown command");
  pairloom::shell::Reply reply = answer.get();
  if (!reply.ok) throw std::runtime_error(reply.body);
  return nlohmann::json::parse(reply.body);
}

std::string relative_to(const std::string& path, const std::string& root) {
  std::string prefix = root;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) return usage();

  auto completion = std::make_shared<CompletionSignal>();
  auto app = std::make_shared<HeadlessApplication>(
      2, [completion](std::string_view event, std::string_view) {
        if (event == "scan_complete") completion->notify();
      });
  pairloom::register_managed_state(app->state());

  using Seconds = std::chrono::duration<double>;
  const auto started = std::chrono::steady_clock::now();
  Seconds scan_seconds{};
  std::uint64_t groups = 0;
  std::uint64_t files = 0;
  std::uint64_t wasted = 0;
  std::vector<std::string> lines;
  try {
    invoke(app, "advanced_scan",
           {{"path", options->root},
            {"mode", options->mode},
            {"exclusions", options->exclusions},
            {"fileTypes", options->types}});
    completion->wait();
    scan_seconds = std::chrono::steady_clock::now() - started;
    if (options->scan_only) {
      std::printf("{\"scan_seconds\":%.6f}\n", scan_seconds.count());
      std::fflush(stdout);
      // As the host ends: without tearing the store down under a scan's threads.
      std::_Exit(0);
    }

    constexpr std::uint64_t kPageSize = 1000;
    for (std::uint64_t page = 1;; ++page) {
      const nlohmann::json list = invoke(
          app, "get_scan_page",
          {{"page", page}, {"pageSize", kPageSize}, {"fileTypes", nlohmann::json::array({"all"})}});
      for (const auto& group : list) {
        ++groups;
        files += group["files"].size();
        wasted += group["total_wasted_size"].get<std::uint64_t>();
        if (options->groups_out) {
          std::vector<std::string> paths;
          for (const auto& path : group["files"]) {
            paths.push_back(relative_to(path.get<std::string>(), options->root));
          }
          std::sort(paths.begin(), paths.end());
          std::string line;
          for (const auto& path : paths) {
            if (!line.empty()) line += '\t';
            line += path;
          }
          lines.push_back(std::move(line));
        }
      }
      if (list.size() < kPageSize) break;
    }
  } catch (const std::exception& error) {
    std::cerr << "scan_bench: " << error.what() << "\n";
    return 1;
  }
  const Seconds read_back_seconds = std::chrono::steady_clock::now() - started - scan_seconds;

  if (options->groups_out) {
    std::sort(lines.begin(), lines.end());
    std::ofstream out(*options->groups_out, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << '\n';
    if (!out) {
      std::cerr << "scan_bench: cannot write " << *options->groups_out << "\n";
      return 1;
    }
  }
  std::printf(
      "{\"groups\":%llu,\"files\":%llu,\"wasted_bytes\":%llu,\"scan_seconds\":%.6f,"
      "\"read_back_seconds\":%.6f}\n",
      static_cast<unsigned long long>(groups), static_cast<unsigned long long>(files),
      static_cast<unsigned long long>(wasted), scan_seconds.count(), read_back_seconds.count());
  return 0;
}
