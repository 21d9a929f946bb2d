// ArgumentReader: decodes one command's arguments from the invocation's JSON object by
// key. Every failure is the complete argument-error text, ready to answer the page with:
// "invalid args `{key}` for command `{command}`: {reason}".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.hpp"
#include "shell/invocation.hpp"

namespace pairloom {

class ArgumentReader {
 public:
  explicit ArgumentReader(const shell::Invocation& invocation) : invocation_(invocation) {}

  Result<std::string> text(std::string_view key) const;
  // Missing or null: nullopt.
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::vector<std::string>> text_list(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;

  // Texts that name files: as above, and refused when they hold U+0000.
  Result<std::string> path(std::string_view key) const;
  Result<std::optional<std::string>> optional_path(std::string_view key) const;
  Result<std::vector<std::string>> path_list(std::string_view key) const;
  // A folder the program acts in: as optional_path, and refused when relative, as the
  // host's working folder is nothing the page knows of.
  Result<std::optional<std::string>> optional_absolute_path(std::string_view key) const;

  // An object of further arguments; missing or null: nullptr.
  Result<const nlohmann::json*> optional_object(std::string_view key) const;
  // The argument error for `key`, for a caller that reads inside an object argument.
  Failure argument_error(std::string_view key, std::string_view reason) const;

  template <class T>
  Result<std::shared_ptr<T>> state(std::string_view key) const {
    auto value = invocation_.app ? invocation_.app->state().template get<T>() : nullptr;
    if (!value) return state_error(key);
    return value;
  }

 private:
  // The value under the key, or the failure for a missing key or a bytes payload.
  Result<const nlohmann::json*> lookup(std::string_view key) const;
  Failure state_error(std::string_view key) const;

  const shell::Invocation& invocation_;
};

// What a JSON value is, in the words of an argument error ("floating point 1.5").
std::string describe_json_value(const nlohmann::json& value);

}  // namespace pairloom
