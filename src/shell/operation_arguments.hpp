// Reading the arguments of a shell or plugin operation: absent or mistyped values read as
// absent, and the operation decides what that means.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace pairloom::shell {

// The text under the key, or null.
inline const std::string* text_argument(const nlohmann::json& args, const char* key) {
  const nlohmann::json* value = args.is_object() && args.contains(key) ? &args[key] : nullptr;
  return value != nullptr ? value->get_ptr<const std::string*>() : nullptr;
}

// True only for a JSON true under the key.
inline bool flag_argument(const nlohmann::json& args, const char* key) {
  const nlohmann::json* value = args.is_object() && args.contains(key) ? &args[key] : nullptr;
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace pairloom::shell
