// AppContext: everything the shell needs to build the application, assembled once at
// start-up on the context thread and read-only afterwards.
#pragma once

#include <cstdint>
#include <span>

#include "config/app_config.hpp"
#include "config/asset_table.hpp"
#include "config/package_details.hpp"
#include "config/page_permissions.hpp"
#include "platform/result.hpp"

namespace pairloom::config {

struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // width x height pixels, 4 bytes each
};

struct AppContext {
  AppConfig config;
  AssetTable assets;
  WindowIcon default_window_icon;
  PackageDetails package;
  PagePermissions permissions;
};

// Every value comes from the program itself; a failure can only mean a broken build.
Result<AppContext> build_app_context(const AssetTable& assets);

// The body of the context thread: builds the context from the embedded asset table.
Result<AppContext> context_thread_main(const AssetTable& assets);

}  // namespace pairloom::config
