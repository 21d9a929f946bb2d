// AppConfig: the program's whole configuration, fixed at build time: identity, the two
// windows, the security settings and the settings of a development build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace pairloom::config {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

// One window of the configuration; sizes are logical pixels.
struct WindowSettings {
  std::string label;
  bool create_at_start = true;
  std::string page;  // path in the asset table
  std::string title;
  LogicalSize size;
  bool centered = true;
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = false;
  bool transparent = true;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool browser_extensions = false;
  bool use_https_scheme = false;
  bool javascript_enabled = true;
  bool link_previews = true;
  bool autofill = true;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;  // none: pages carry no policy header
  bool freeze_prototype = false;
  std::vector<std::string> file_scope;  // empty: the pages load only the embedded assets
  bool global_script_api = false;
  bool isolation_frame = false;
  bool tray_icon = false;
};

struct Url {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;

  std::string origin() const;  // "http://localhost:1420"
};

// "http://host:port" with an optional trailing "/"; nothing else is needed here.
Result<Url> parse_url(std::string_view text);

struct DevelopmentSettings {
  std::string frontend_dist;
  Url dev_url;
  std::vector<std::string> icon_files;
};

struct AppConfig {
  Identity identity;
  std::vector<WindowSettings> windows;  // "main", then "splashscreen"
  SecuritySettings security;
  DevelopmentSettings development;
  bool uses_dev_server = false;  // a development build loads the pages from dev_url

  // The origin the pages are served from: the asset scheme, or the development server.
  std::string page_origin() const;

  // The URL a window loads for a page path of the table ("index.html", "/splash.html").
  std::string page_url(std::string_view page) const;

  // True for a URL of the app's own origin: the only pages that may call the shell, and
  // the only places a window may navigate to.
  bool is_local_url(std::string_view url) const;
};

// The asset scheme of both windows.
inline constexpr const char* kAssetScheme = "pairloom";
inline constexpr const char* kAssetHost = "localhost";

Result<AppConfig> make_app_config();

}  // namespace pairloom::config
