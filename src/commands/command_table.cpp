/*
 * Holds the fixed list of commands and the lookup by name that the dispatcher uses. The lookup is
 * a linear search over a constant array. advanced_scan and the disk and file commands run as
 * tasks, while cancel_scan, the reads of scan results and a few quick commands run inline. Adding
 * a command means one row here plus its declaration in the bodies header.
 */
#include "commands/command_table.hpp"

#include <algorithm>

#include "commands/command_bodies.hpp"

namespace pairloom {
namespace {

// Names must be unique, because find_command returns the first match and a duplicate row would
// never run.
constexpr Command kCommands[] = {
    {"advanced_scan", RunsOn::kTask, run_advanced_scan},
    {"cancel_scan", RunsOn::kInline, run_cancel_scan},
    {"get_scan_summary", RunsOn::kInline, run_get_scan_summary},
    {"get_scan_page", RunsOn::kInline, run_get_scan_page},
    {"get_scan_page_by_folder", RunsOn::kInline, run_get_scan_page_by_folder},
    {"get_scan_page_head", RunsOn::kInline, run_get_scan_page_head},
    {"get_group_rows", RunsOn::kInline, run_get_group_rows},
    {"get_all_duplicates", RunsOn::kInline, run_get_all_duplicates},
    {"count_duplicates", RunsOn::kInline, run_count_duplicates},
    {"get_disks", RunsOn::kTask, run_get_disks},
    {"scan_junk", RunsOn::kTask, run_scan_junk},
    {"clean_junk_files", RunsOn::kTask, run_clean_junk_files},
    {"handle_duplicates", RunsOn::kTask, run_handle_duplicates},
    {"eject_disk", RunsOn::kTask, run_eject_disk},
    {"get_file_properties", RunsOn::kTask, run_get_file_properties},
    {"analyze_disk", RunsOn::kTask, run_analyze_disk},
    {"open_file_path", RunsOn::kInline, run_open_file_path},
    {"get_launch_dir", RunsOn::kInline, run_get_launch_dir},
    {"setup_context_menu", RunsOn::kInline, run_setup_context_menu},
};

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

// The search is linear, so its cost grows with the row count; a null result is what makes the
// dispatcher return false.
const Command* find_command(std::string_view name) {
  // Lengths first: most names are told apart without looking at their bytes.
  const auto found = std::find_if(
      std::begin(kCommands), std::end(kCommands),
      [&](const Command& c) { return c.name.size() == name.size() && c.name == name; });
  return found == std::end(kCommands) ? nullptr : found;
}

}  // namespace pairloom
