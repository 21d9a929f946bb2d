/*
 * Checks the application context and configuration built from the embedded asset table: identity
 * and package details, permission and icon data, the two windows, and the security and development
 * settings. It then checks how page addresses are formed and recognised, along with the standalone
 * version and URL parsers. Each test builds its own context or configuration, so none depends on
 * another's state.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include "config/embedded_assets.hpp"

namespace pairloom::config {
namespace {

TEST(AppContext, IdentityAndPackageDetails) {
  const auto context = context_thread_main(embedded_asset_table());
  // The result carries either the context or an error text, which the ASSERT prints on failure.
  ASSERT_TRUE(context.ok()) << context.error();
  const Identity& identity = context->config.identity;
  EXPECT_EQ(identity.product_name, "Pairloom");
  EXPECT_EQ(identity.version, "25.8.0");
  EXPECT_EQ(identity.identifier, "com.quorvin.pairloom");

  const PackageDetails& package = context->package;
  EXPECT_EQ(package.name, "Pairloom");
  // The package version matches the identity's version string number by number and has no
  // pre-release or build part.
  EXPECT_EQ(package.version.major, 25u);
  EXPECT_EQ(package.version.minor, 8u);
  EXPECT_EQ(package.version.patch, 0u);
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_TRUE(package.version.build.empty());
  EXPECT_EQ(package.authors, "Quorvin");
  EXPECT_EQ(package.description, "Best Find duplicate files on your disk");
  EXPECT_EQ(package.package_name, "QV-Pairloom");

  // The entry count pins the permission table, so adding or dropping an entry fails here.
  EXPECT_EQ(context->permissions.entries().size(), 103u);
  EXPECT_EQ(context->default_window_icon.width, 32u);
  EXPECT_EQ(context->default_window_icon.height, 32u);
  // A 32 by 32 icon at four bytes per pixel takes 32 * 32 * 4 = 4096 bytes.
  EXPECT_EQ(context->default_window_icon.rgba.size(), 4096u);
  // find gives null for a path that is not among the assets.
  EXPECT_NE(context->assets.find("/index.html"), nullptr);
}

TEST(AppContext, TwoFramelessTransparentWindowsMainFirst) {
  const auto context = build_app_context(embedded_asset_table());
  ASSERT_TRUE(context.ok());
  const auto& windows = context->config.windows;
  ASSERT_EQ(windows.size(), 2u);

  const WindowSettings& main = windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Pairloom");
  EXPECT_EQ(main.size.width, 800);
  EXPECT_EQ(main.size.height, 600);
  EXPECT_TRUE(main.resizable);
  // The main window starts hidden, while the splash window starts shown and on top.
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.always_on_top);

  const WindowSettings& splash = windows[1];
  EXPECT_EQ(splash.label, "splashscreen");
  // The splash page keeps a leading slash and the main page has none; page_url turns both into the
  // same form.
  EXPECT_EQ(splash.page, "/splashscreen.html");
  EXPECT_EQ(splash.title, "Starting...");
  EXPECT_EQ(splash.size.width, 650);
  EXPECT_EQ(splash.size.height, 450);
  EXPECT_FALSE(splash.resizable);
  EXPECT_TRUE(splash.visible);
  EXPECT_TRUE(splash.always_on_top);

  for (const WindowSettings& window : windows) {
    EXPECT_TRUE(window.create_at_start);
    EXPECT_TRUE(window.centered);
    EXPECT_FALSE(window.decorations);
    EXPECT_TRUE(window.transparent);
    EXPECT_TRUE(window.shadow);
    // Neither window has a minimum or a maximum size.
    EXPECT_FALSE(window.min_size);
    EXPECT_FALSE(window.max_size);
    EXPECT_TRUE(window.maximizable && window.minimizable && window.closable);
    EXPECT_FALSE(window.maximized || window.fullscreen);
    EXPECT_FALSE(window.zoom_hotkeys_enabled);
    EXPECT_FALSE(window.use_https_scheme);
    EXPECT_TRUE(window.javascript_enabled);
  }
}

TEST(AppContext, SecurityAndDevelopmentSettings) {
  const auto context = build_app_context(embedded_asset_table());
  ASSERT_TRUE(context.ok());
  const AppConfig& config = context->config;
  EXPECT_FALSE(config.security.content_security_policy);
  EXPECT_FALSE(config.security.freeze_prototype);
  EXPECT_TRUE(config.security.file_scope.empty());
  EXPECT_FALSE(config.security.global_script_api);
  EXPECT_FALSE(config.security.isolation_frame);
  EXPECT_FALSE(config.security.tray_icon);

  EXPECT_EQ(config.development.frontend_dist, "../dist");
  EXPECT_EQ(config.development.dev_url.origin(), "http://localhost:1420");
  EXPECT_EQ(config.development.icon_files.size(), 5u);
}

// Without the development server, a page maps to the asset scheme with its leading slash dropped,
// and a local address must match that scheme and host exactly. With the server, only its own
// origin counts, so port 14200 is refused where 1420 is expected.
TEST(AppConfig, PagesComeFromTheAssetSchemeOrTheDevelopmentServer) {
  auto config = make_app_config();
  ASSERT_TRUE(config.ok());
  config->uses_dev_server = false;
  EXPECT_EQ(config->page_url("index.html"), "pairloom://localhost/index.html");
  EXPECT_EQ(config->page_url("/splashscreen.html"), "pairloom://localhost/splashscreen.html");
  EXPECT_TRUE(config->is_local_url("pairloom://localhost/index.html"));
  EXPECT_TRUE(config->is_local_url("pairloom://localhost/"));
  EXPECT_FALSE(config->is_local_url("pairloom://localhost.example/index.html"));
  EXPECT_FALSE(config->is_local_url("https://localhost/index.html"));
  EXPECT_FALSE(config->is_local_url("http://localhost:1420/index.html"));

  config->uses_dev_server = true;
  EXPECT_EQ(config->page_url("/splashscreen.html"), "http://localhost:1420/splashscreen.html");
  EXPECT_TRUE(config->is_local_url("http://localhost:1420/index.html"));
  EXPECT_FALSE(config->is_local_url("http://localhost:14200/index.html"));
  EXPECT_FALSE(config->is_local_url("pairloom://localhost/index.html"));
}

// A version needs exactly three numbers without leading zeros. A - or + must be followed by a
// non-empty part, and an underscore in the pre-release is refused.
TEST(ParseSemanticVersion, AcceptsFullVersionsOnly) {
  const auto full = parse_semantic_version("1.2.3-beta.1+build.5");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->pre_release, "beta.1");
  EXPECT_EQ(full->build, "build.5");
  for (const char* bad :
       {"", "25.8", "25.8.0.1", "25.08.0", "a.b.c", "1.2.3-", "1.2.3+", "1..3", "1.2.3-be_ta"}) {
    EXPECT_FALSE(parse_semantic_version(bad).ok()) << bad;
  }
}

// The parser refuses an address with no //, an empty host, port 0, a port over 65535 and a port
// containing letters.
TEST(ParseUrl, TakesSchemeHostAndPort) {
  const auto url = parse_url("http://localhost:1420/");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "localhost");
  EXPECT_EQ(url->port, 1420);
  for (const char* bad : {"localhost:1420", "http://", "http://:1420", "http://host:0",
                          "http://host:99999", "http://host:12a"}) {
    EXPECT_FALSE(parse_url(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace pairloom::config
