#include "config/app_config.hpp"

#include <charconv>

namespace pairloom::config {
namespace {

#ifdef PAIRLOOM_DEV_SERVER
// Set when PAIRLOOM_DEV_SERVER is defined at compile time, and copied into
// AppConfig::uses_dev_server.
constexpr bool kUsesDevServer = true;
#else
constexpr bool kUsesDevServer = false;
#endif

WindowSettings main_window() {
  WindowSettings window;
  window.label = "main";
  window.page = "index.html";
  window.title = "Pairloom";
  window.size = {800, 600};
  window.resizable = true;
  window.visible = false;
  return window;
}

WindowSettings splash_window() {
  WindowSettings window;
  window.label = "splashscreen";
  // This page has a leading slash and the main page does not; page_url strips it, so both give the
  // same URL form.
  window.page = "/splashscreen.html";
  window.title = "Starting...";
  window.size = {650, 450};
  window.resizable = false;
  window.visible = true;
  window.always_on_top = true;
  return window;
}

}  // namespace

std::string Url::origin() const {
  std::string text = scheme;
  text += "://";
  text += host;
  if (port != 0) {
    text += ':';
    text += std::to_string(port);
  }
  return text;
}

Result<Url> parse_url(std::string_view text) {
  const auto fail = [&] { return Failure{"invalid URL \"" + std::string(text) + "\""}; };
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return fail();
  Url url;
  url.scheme = std::string(text.substr(0, separator));
  std::string_view rest = text.substr(separator + 3);
  // Only one trailing slash is dropped; a second stays in the host and fails the '/' check.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  // With no colon, npos makes substr take the whole rest as the host and the port stays 0.
  const std::size_t colon = rest.rfind(':');
  url.host = std::string(rest.substr(0, colon));
  if (url.host.empty() || url.host.find('/') != std::string::npos) return fail();
  if (colon != std::string_view::npos) {
    const std::string_view digits = rest.substr(colon + 1);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), url.port);
    // Parsing into the 16-bit port fails for values above 65535, such as "70000", and for trailing
    // text like "80x".
    if (error != std::errc() || end != digits.data() + digits.size() || url.port == 0) {
      return fail();
    }
  }
  return url;
}

std::string AppConfig::page_origin() const {
  if (uses_dev_server) return development.dev_url.origin();
  return std::string(kAssetScheme) + "://" + kAssetHost;
}

std::string AppConfig::page_url(std::string_view page) const {
  if (page.starts_with('/')) page.remove_prefix(1);
  return page_origin() + "/" + std::string(page);
}

bool AppConfig::is_local_url(std::string_view url) const {
  const std::string origin = page_origin();
  // A URL that only starts with the origin text is checked further below.
  if (!url.starts_with(origin)) return false;
  const std::string_view rest = url.substr(origin.size());
  // "pairloom://localhost.evil/" shares the prefix but not the origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

Result<AppConfig> make_app_config() {
  AppConfig config;
  config.identity = {"Pairloom", "25.8.0", "com.quorvin.pairloom"};
  config.windows.push_back(main_window());
  config.windows.push_back(splash_window());

  auto dev_url = parse_url("http://localhost:1420");
  // The literal is still parsed at run time, and a parse failure is passed on.
  if (!dev_url) return Failure{dev_url.error()};
  config.development.frontend_dist = "../dist";
  config.development.dev_url = std::move(*dev_url);
  config.development.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                   "icons/icon.icns", "icons/icon.ico"};
  config.uses_dev_server = kUsesDevServer;
  return config;
}

}  // namespace pairloom::config
