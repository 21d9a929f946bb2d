// The body of each command of the command table.
#pragma once

#include "shell/invocation.hpp"

namespace pairloom {

// Declares the body of each table command as a plain function, so that the table can hold it as a
// CommandBody pointer. Each body reads its own arguments and must answer the responder on every
// path, because the dispatcher only answers for it when the body throws.
void run_advanced_scan(shell::Invocation& invocation);
void run_cancel_scan(shell::Invocation& invocation);
void run_get_scan_summary(shell::Invocation& invocation);
void run_get_scan_page(shell::Invocation& invocation);
void run_get_scan_page_by_folder(shell::Invocation& invocation);
void run_get_scan_page_head(shell::Invocation& invocation);
void run_get_group_rows(shell::Invocation& invocation);
void run_get_all_duplicates(shell::Invocation& invocation);
void run_count_duplicates(shell::Invocation& invocation);

void run_get_disks(shell::Invocation& invocation);
void run_scan_junk(shell::Invocation& invocation);
void run_clean_junk_files(shell::Invocation& invocation);
void run_analyze_disk(shell::Invocation& invocation);
void run_eject_disk(shell::Invocation& invocation);
void run_get_file_properties(shell::Invocation& invocation);
void run_handle_duplicates(shell::Invocation& invocation);
void run_open_file_path(shell::Invocation& invocation);
void run_get_launch_dir(shell::Invocation& invocation);
void run_setup_context_menu(shell::Invocation& invocation);

}  // namespace pairloom
