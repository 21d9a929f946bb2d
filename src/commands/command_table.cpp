#include "commands/command_table.hpp"

#include <algorithm>

#include "commands/command_bodies.hpp"

namespace pairloom {
namespace {

constexpr Command kCommands[] = {
    {"cancel_scan", RunsOn::kInline, run_cancel_scan},
    {"get_scan_summary", RunsOn::kInline, run_get_scan_summary},
    {"get_scan_page", RunsOn::kInline, run_get_scan_page},
    {"get_all_duplicates", RunsOn::kInline, run_get_all_duplicates},
};

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

const Command* find_command(std::string_view name) {
  // Lengths first: most names are told apart without looking at their bytes.
  const auto found = std::find_if(
      std::begin(kCommands), std::end(kCommands),
      [&](const Command& c) { return c.name.size() == name.size() && c.name == name; });
  return found == std::end(kCommands) ? nullptr : found;
}

}  // namespace pairloom
