// pairloom-headless: the program's commands without windows, as JSON lines on standard
// input and output. Arguments after "--" are the program's command-line arguments.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "headless_host.hpp"
#include "platform/process_arguments.hpp"

int main(int argc, char** argv) {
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
  {
    pairloom::HeadlessHost host([](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
    std::string line;
    while (std::getline(std::cin, line)) host.handle_line(line);
    host.finish();
  }
  std::fflush(stdout);
  // A scan thread may still be running; end without running static destructors under it.
  std::_Exit(0);
}
