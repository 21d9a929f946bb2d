/*
 * Builds the host's page messages as text. The id and event name are dumped as JSON, while the
 * value and payload texts are spliced in as given, so callers pass JSON text or nothing.
 */
#include "shell/page_framing.hpp"

namespace pairloom::shell {

std::string quote(std::string_view text) {
  // ensure_ascii is off, so non-ASCII text stays UTF-8, and invalid bytes become U+FFFD instead of
  // throwing.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string answer_message(const nlohmann::json& id, bool ok, std::string_view body) {
  std::string message = "{\"id\":";
  message += id.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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

}  // namespace pairloom::shell
