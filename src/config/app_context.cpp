/*
 * Assembles the AppContext from the build-time configuration, package details, a square default
 * window icon and the page permissions, returning the first failure unchanged.
 */
#include "config/app_context.hpp"

#include "config/embedded_assets.hpp"

namespace pairloom::config {

Result<AppContext> build_app_context(const AssetTable& assets) {
  auto config = make_app_config();
  if (!config) return Failure{config.error()};
  auto package = make_package_details();
  if (!package) return Failure{package.error()};
  const WindowIcon icon{kWindowIconSize, kWindowIconSize, default_window_icon_rgba()};
  return AppContext{std::move(*config), assets, icon, std::move(*package), make_page_permissions()};
}

Result<AppContext> context_thread_main(const AssetTable& assets) {
  return build_app_context(assets);
}

}  // namespace pairloom::config
