// The host's messages to a page, the same for every host: the answer to a request and an
// event.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pairloom::shell {

// {"id":…,"ok":true,"value":<value_json>} or {"id":…,"ok":false,"error":"…"}; an empty value
// is null.
std::string answer_message(const nlohmann::json& id, bool ok, std::string_view body);

// {"event":"…","payload":<payload_json>}; an empty payload is null.
std::string event_message(std::string_view event, std::string_view payload_json);

// A JSON string literal for any text; invalid UTF-8 becomes U+FFFD.
std::string quote(std::string_view text);

}  // namespace pairloom::shell
