#include "shell/gtk/page_messages.hpp"

#include <glib.h>

namespace pairloom::shell::gtk {

std::string channel_script() {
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
  return R"JS((function () {
  var schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link || !link.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(link.href, document.baseURI); } catch (error) { return; }
    if (schemes.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    window.__PAIRLOOM_IPC__.send(JSON.stringify({ cmd: "opener.openUrl", args: { url: url.href } }));
  });
})();
)JS";
}

std::string quote(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string answer_message(const nlohmann::json& id, bool ok, std::string_view body) {
  std::string message = "{\"id\":";
  message += id.dump();
  if (ok) {
    message += ",\"ok\":true,\"value\":";
    message += body.empty() ? std::string_view("null") : body;
  } else {
    message += ",\"ok\":false,\"error\":";
    message += quote(body);
  }
  message += '}';
  return message;
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  std::string message = "{\"event\":";
  message += quote(event);
  message += ",\"payload\":";
  message += payload_json.empty() ? std::string_view("null") : payload_json;
  message += '}';
  return message;
}

std::string receive_function_body() {
  return "var channel = window.__PAIRLOOM_IPC__;"
         " if (channel && typeof channel.receive === \"function\") channel.receive(text);";
}

std::string receive_argument(std::string message) {
  if (g_utf8_validate_len(message.data(), static_cast<gssize>(message.size()), nullptr)) {
    return message;
  }
  gchar* valid = g_utf8_make_valid(message.data(), static_cast<gssize>(message.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

}  // namespace pairloom::shell::gtk
