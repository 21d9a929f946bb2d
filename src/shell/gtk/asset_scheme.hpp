// The "pairloom" URI scheme: answers every request of the pages from the embedded table.
#pragma once

#include <webkit2/webkit2.h>

#include "config/asset_table.hpp"

namespace pairloom::shell::gtk {

// Registers the scheme on the context (secure and CORS-enabled, so that the pages keep
// local storage and load module scripts); the table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const config::AssetTable& table);

}  // namespace pairloom::shell::gtk
