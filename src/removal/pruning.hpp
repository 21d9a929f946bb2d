// Brings the result store in line with the disk after a removal.
#pragma once

#include "engine/scan_results.hpp"
#include "removal/selection.hpp"

namespace pairloom::removal {

// Called with the store locked: drops the entries whose file is gone, and those whose
// bytes were found to differ from a copy that stays, which are no copies of their group (a
// fast scan compared only their first part). An entry goes only while it still names the
// file that went: a scan started meanwhile may list another file under the same path, and
// compared its own.
void prune_groups(engine::ScanResults& results, const Selection& selection);

}  // namespace pairloom::removal
