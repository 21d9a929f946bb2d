/*
 * Reads typed arguments out of an invocation's JSON body by key and turns each mismatch into the
 * complete argument-error text. lookup is the shared first step for required keys: it refuses a
 * bytes payload and a missing key, and the typed readers then check the JSON type. The path
 * readers layer the NUL and absolute checks on top of the text readers. The optional readers treat
 * a missing key, a null value or a body that is not an object as absent, but still refuse a bytes
 * payload with lookup's message.
 */
#include "commands/argument_reader.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/path_text.hpp"
#include "shell/path_argument.hpp"

namespace pairloom {
namespace {

// The "expected" half of the type errors, as in "invalid type: integer 5, expected a string".
constexpr std::string_view kExpectedText = "a string";
constexpr std::string_view kExpectedTextList = "a sequence of strings";
constexpr std::string_view kExpectedUnsigned = "an unsigned 64-bit integer";
constexpr std::string_view kExpectedObject = "a map";

// to_chars gives the shortest form, so 2.0 comes out "2" and gets ".0" to read "2.0", while "1.5",
// "1e+20", "inf" and "nan" already hold one of the marked characters and stay as they are.
std::string format_double(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc{} ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// For example, true where text is wanted gives "invalid type: boolean true, expected a string".
std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  std::string reason = "invalid type: ";
  reason += describe_json_value(found);
  reason += ", expected ";
  reason += expected;
  return reason;
}

}  // namespace

// A string is shown JSON-quoted, with invalid UTF-8 replaced instead of throwing; the remaining
// value types, binary among them, read as bytes.
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean true" : "boolean false";
    // Signed and unsigned integers are worded alike, so the text does not reveal how the value was
    // stored.
    case nlohmann::json::value_t::number_integer:
      return "integer " + std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return "integer " + std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return "floating point " + format_double(value.get<double>());
    case nlohmann::json::value_t::string:
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

// For key "path" on advanced_scan this reads "invalid args `path` for command `advanced_scan`: "
// followed by the reason.
Failure ArgumentReader::argument_error(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += invocation_.command;
  text += "`: ";
  text += reason;
  return Failure{std::move(text)};
}

// The failure state<T> returns when the application holds no T.
Failure ArgumentReader::state_error(std::string_view key) const {
  std::string text = "state not managed for field `";
  text += key;
  text += "` on command `";
  text += invocation_.command;
  text += "`; it must be registered before the command is used";
  return Failure{std::move(text)};
}

// A body that is JSON but not an object, such as an array, gets the missing-key error for every
// key.
Result<const nlohmann::json*> ArgumentReader::lookup(std::string_view key) const {
  const auto* object = std::get_if<nlohmann::json>(&invocation_.body);
  if (object == nullptr) {
    return argument_error(key, "command " + invocation_.command + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload");
  }
  if (object->is_object()) {
    auto found = object->find(key);
    if (found != object->end()) return &*found;
  }
  return argument_error(
      key, "command " + invocation_.command + " missing required key " + std::string(key));
}

Result<std::string> ArgumentReader::text(std::string_view key) const {
  auto value = lookup(key);
  if (!value) return Failure{std::move(value).take_error()};
  // There is no conversion: the number 5 is refused rather than turned into "5".
  if (!(*value)->is_string()) return argument_error(key, invalid_type(**value, kExpectedText));
  return (*value)->get<std::string>();
}

// Unlike lookup, a body that is not an object counts as absence here, not as an error.
Result<std::optional<std::string>> ArgumentReader::optional_text(std::string_view key) const {
  const auto* object = std::get_if<nlohmann::json>(&invocation_.body);
  if (object == nullptr) {
    // A bytes payload carries no keys: the same failure as for any other argument.
    auto value = lookup(key);
    return Failure{std::move(value).take_error()};
  }
  if (!object->is_object()) return std::optional<std::string>{};
  auto found = object->find(key);
  // A null value counts as missing, so the page can send null to mean no value.
  if (found == object->end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return argument_error(key, invalid_type(*found, kExpectedText));
  return std::optional<std::string>{found->get<std::string>()};
}

// An empty array gives an empty list.
Result<std::vector<std::string>> ArgumentReader::text_list(std::string_view key) const {
  auto value = lookup(key);
  if (!value) return Failure{std::move(value).take_error()};
  const nlohmann::json& list = **value;
  if (!list.is_array()) return argument_error(key, invalid_type(list, kExpectedTextList));
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const auto& element : list) {
    // The first element that is not a string ends the read, and its error names that element's
    // type against "a string", not the whole list's type.
    if (!element.is_string()) return argument_error(key, invalid_type(element, kExpectedText));
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

// Same absence rules as optional_text; the pointer points into the invocation's body and is valid
// only while that invocation lives.
Result<const nlohmann::json*> ArgumentReader::optional_object(std::string_view key) const {
  const auto* object = std::get_if<nlohmann::json>(&invocation_.body);
  if (object == nullptr) {
    auto value = lookup(key);
    return Failure{std::move(value).take_error()};
  }
  if (!object->is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto found = object->find(key);
  if (found == object->end() || found->is_null())
    return static_cast<const nlohmann::json*>(nullptr);
  if (!found->is_object()) return argument_error(key, invalid_type(*found, kExpectedObject));
  return &*found;
}

// Either integer storage is accepted. -1 is refused as "invalid value: integer -1, expected an
// unsigned 64-bit integer", while a float such as 3.0 is refused as the wrong type even though it
// is whole.
Result<std::uint64_t> ArgumentReader::u64(std::string_view key) const {
  auto value = lookup(key);
  if (!value) return Failure{std::move(value).take_error()};
  const nlohmann::json& number = **value;
  if (number.is_number_unsigned()) return number.get<std::uint64_t>();
  if (number.is_number_integer()) {
    const auto signed_value = number.get<std::int64_t>();
    if (signed_value >= 0) return static_cast<std::uint64_t>(signed_value);
    return argument_error(key, "invalid value: integer " + std::to_string(signed_value) +
                                   ", expected " + std::string(kExpectedUnsigned));
  }
  return argument_error(key, invalid_type(number, kExpectedUnsigned));
}

// A failure from text passes through unchanged; only a text that was read is checked for NUL.
Result<std::string> ArgumentReader::path(std::string_view key) const {
  auto value = text(key);
  if (value && shell::path_holds_nul(*value)) return argument_error(key, shell::kPathHoldsNulText);
  return value;
}

Result<std::optional<std::string>> ArgumentReader::optional_path(std::string_view key) const {
  auto value = optional_text(key);
  if (value && *value && shell::path_holds_nul(**value)) {
    return argument_error(key, shell::kPathHoldsNulText);
  }
  return value;
}

// The NUL check runs first, then the relative check, so "docs/a" is refused as relative and an
// absent value passes as nullopt.
Result<std::optional<std::string>> ArgumentReader::optional_absolute_path(
    std::string_view key) const {
  auto value = optional_path(key);
  if (value && *value && !platform::path_from_text(**value).is_absolute()) {
    return argument_error(key, "relative path \"" + **value + "\", expected an absolute path");
  }
  return value;
}

// A single path holding NUL refuses the whole list.
Result<std::vector<std::string>> ArgumentReader::path_list(std::string_view key) const {
  auto value = text_list(key);
  if (!value) return value;
  for (const std::string& path : *value) {
    if (shell::path_holds_nul(path)) return argument_error(key, shell::kPathHoldsNulText);
  }
  return value;
}

}  // namespace pairloom
