/*
 * Builds the JavaScript the shell injects into pages and prepares message text for delivery to
 * them. channel_script and link_click_script splice the handler name and the opener's URL scope
 * into script source. receive_function_body and receive_argument together hand one message to the
 * page's receive function as an argument.
 */
#include "shell/gtk/page_messages.hpp"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "config/page_permissions.hpp"

namespace pairloom::shell::gtk {

std::string channel_script() {
  // The guard makes a second run a no-op, and the property is defined with writable false, so an
  // assignment from page code leaves the channel in place.
  return std::string(R"JS((function () {
  if (window.__PAIRLOOM_IPC__) return;
  var handler = window.webkit.messageHandlers.)JS") +
         kMessageHandlerName + R"JS(;
  var channel = {
    send: function (text) { handler.postMessage(String(text)); },
    receive: null,
  };
  Object.defineProperty(window, "__PAIRLOOM_IPC__", { value: channel, writable: false });
})();
)JS";
}

std::string link_click_script() {
  // The opener's own URL scope, as globs the script turns into patterns of its own.
  const config::PagePermissions permissions = config::make_page_permissions();
  nlohmann::json scope = nlohmann::json::array();
  for (const config::GlobPattern& pattern : permissions.url_scope()) {
    scope.push_back(pattern.text());
  }
  return R"JS((function () {
  var scope = )JS" +
         scope.dump() + R"JS(.map(function (glob) {
    var pieces = glob.split("*").map(function (piece) {
      return piece.replace(/[.+^${}()|[\]\\]/g, "\\$&").replace(/\?/g, ".");
    });
    return new RegExp("^" + pieces.join("[\\s\\S]*") + "$");
  });
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link || !link.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(link.href, document.baseURI); } catch (error) { return; }
    if (!scope.some(function (pattern) { return pattern.test(url.href); })) return;
    event.preventDefault();
    window.__PAIRLOOM_IPC__.send(JSON.stringify({ cmd: "opener.openUrl", args: { url: url.href } }));
  });
})();
)JS";
}

std::string receive_function_body() {
  return "var channel = window.__PAIRLOOM_IPC__;"
         " if (channel && typeof channel.receive === \"function\") channel.receive(text);";
}

std::string receive_argument(std::string message) {
  // Valid text is returned as it is; only invalid input is rebuilt by g_utf8_make_valid, which
  // replaces the bad sequences.
  if (g_utf8_validate_len(message.data(), static_cast<gssize>(message.size()), nullptr)) {
    return message;
  }
  gchar* valid = g_utf8_make_valid(message.data(), static_cast<gssize>(message.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

}  // namespace pairloom::shell::gtk
