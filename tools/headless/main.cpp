// pairloom-headless: the program's commands without windows, as JSON lines on standard
// input and output. Arguments after "--" are the program's command-line arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless_host.hpp"
#include "lib/app_setup.hpp"
#include "platform/free_memory.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/process_arguments.hpp"

int main(int argc, char** argv) {
  // As the program does: a scan holds many folders and files open at once.
  pairloom::platform::raise_open_file_limit();
  pairloom::platform::keep_free_memory_returnable();
  std::vector<std::string> program_arguments;
  program_arguments.emplace_back(argc > 0 ? argv[0] : "pairloom");
  bool after_separator = false;
  for (int i = 1; i < argc; ++i) {
    if (after_separator) {
      program_arguments.emplace_back(argv[i]);
    } else if (std::string_view(argv[i]) == "--") {
      after_separator = true;
    }
  }
  pairloom::set_process_arguments(std::move(program_arguments));

  std::ios::sync_with_stdio(false);
  std::optional<pairloom::HeadlessHost> host;
  try {
    host.emplace([](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
  } catch (const std::exception& error) {
    // The task executor's threads could not be created: fail as the program's start-up does.
    pairloom::fail_startup(std::string("pairloom-headless: unable to start: ") + error.what());
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    host->handle_line(line);
    // A long request would otherwise keep its room for the rest of the session.
    if (line.capacity() > (std::size_t{1} << 20)) std::string().swap(line);
  }
  host->finish();
  std::fflush(stdout);
  // A scan thread may still be running; end without running static destructors under it.
  std::_Exit(0);
}
