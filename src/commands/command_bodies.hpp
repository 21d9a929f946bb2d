// The body of each command of the command table.
#pragma once

#include "shell/invocation.hpp"

namespace pairloom {

void run_advanced_scan(shell::Invocation& invocation);
void run_cancel_scan(shell::Invocation& invocation);
void run_get_scan_summary(shell::Invocation& invocation);
void run_get_scan_page(shell::Invocation& invocation);
void run_get_all_duplicates(shell::Invocation& invocation);

}  // namespace pairloom
