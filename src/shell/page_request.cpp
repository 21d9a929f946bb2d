#include "shell/page_request.hpp"

#include <string>

namespace pairloom::shell {
namespace {

constexpr std::string_view kMalformedText =
    "a request must be a JSON object with a cmd text and an object of args";

std::string too_deep_text() {
  return "a request may nest arrays and objects at most " + std::to_string(kMaxMessageDepth) +
         " levels deep";
}

}  // namespace

PageMessage read_page_message(std::string_view text) {
  // The parser keeps its own stack; a container past the limit is dropped as it is read, so
  // the value built stays shallow and the id beside it can still be answered.
  bool too_deep = false;
  const auto limit_depth = [&too_deep](int depth, nlohmann::json::parse_event_t event,
                                       nlohmann::json&) {
    if (depth < kMaxMessageDepth) return true;
    if (event == nlohmann::json::parse_event_t::object_start ||
        event == nlohmann::json::parse_event_t::array_start) {
      too_deep = true;
      return false;
    }
    return true;
  };
  nlohmann::json message = nlohmann::json::parse(text, limit_depth, false);
  if (message.is_discarded() || !message.is_object()) {
    return {std::nullopt, Failure{std::string(too_deep ? too_deep_text() : kMalformedText)}};
  }

  std::optional<nlohmann::json> id;
  if (auto found = message.find("id"); found != message.end() && !found->is_null()) {
    id = std::move(*found);
  }
  if (too_deep) {
    // A trimmed array or object is not the id the page sent.
    if (id && id->is_structured()) id.reset();
    return {std::move(id), Failure{too_deep_text()}};
  }

  const auto cmd = message.find("cmd");
  auto args = message.find("args");
  if (cmd == message.end() || !cmd->is_string() ||
      (args != message.end() && !args->is_null() && !args->is_object())) {
    return {std::move(id), Failure{std::string(kMalformedText)}};
  }
  PageRequest request{cmd->get<std::string>(), nlohmann::json::object()};
  if (args != message.end() && args->is_object()) request.args = std::move(*args);
  return {std::move(id), std::move(request)};
}

}  // namespace pairloom::shell
