// read_bench: reads in full every file named on standard input (one path a line), in
// parallel on the program's work pool, and prints the milliseconds it took. The yardstick
// of delete_bench.py: what reading the bytes that a verified delete compares costs.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/work_pool.hpp"
#include "platform/linux/unique_fd.hpp"

int main() {
  std::vector<std::string> paths;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty()) paths.push_back(std::move(line));
  }
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytes{0};
  const auto start = std::chrono::steady_clock::now();
  pairloom::engine::run_in_parts(pairloom::engine::pool_concurrency(), [&](std::size_t) {
    constexpr std::size_t kChunk = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      const pairloom::platform::UniqueFd file(::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC));
      if (!file.valid()) continue;
      for (ssize_t got; (got = ::read(file.get(), buffer.get(), kChunk)) > 0;) {
        bytes += static_cast<std::uint64_t>(got);
      }
    }
  });
  const auto elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  std::printf("%.1f ms, %zu files, %llu bytes\n", elapsed.count(), paths.size(),
              static_cast<unsigned long long>(bytes.load()));
  return 0;
}
