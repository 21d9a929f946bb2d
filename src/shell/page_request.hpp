// Reading one message of the page-host channel, {"id", "cmd", "args"}; both hosts read
// their messages here. The text comes from the page and is not trusted: nlohmann copies and
// prints a value recursively, so no message is built deeper than a fixed limit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.hpp"

namespace pairloom::shell {

// Arrays and objects nested deeper than this, the message object counted, are refused.
// The deepest message the page sends nests three levels.
inline constexpr int kMaxMessageDepth = 64;

struct PageRequest {
  std::string cmd;
  nlohmann::json args;  // an object; {} when the message has none or null
};

struct PageMessage {
  // Absent or null in the message: it gets no answer (the shell's link-click script sends
  // such messages). Also absent when the text could not be read at all.
  std::optional<nlohmann::json> id;
  // The failure is the text the message is refused with.
  Result<PageRequest> request;
};

PageMessage read_page_message(std::string_view text);

}  // namespace pairloom::shell
