#include "commands/selection_argument.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/scan_queries.hpp"
#include "shell/path_argument.hpp"

namespace pairloom {
namespace {

constexpr std::string_view kSelectionKey = "selection";

// The list under `field` of the selection; missing or null: empty, unless `required`.
Result<std::vector<std::string>> field_texts(const ArgumentReader& args,
                                             const nlohmann::json& selection,
                                             std::string_view field, bool required) {
  std::vector<std::string> texts;
  const auto found = selection.find(field);
  if (found == selection.end() || found->is_null()) {
    if (!required) return texts;
    return args.argument_error(kSelectionKey, "missing field `" + std::string(field) + "`");
  }
  const auto wrong = [&](const nlohmann::json& value, std::string_view expected) {
    return args.argument_error(kSelectionKey, "field `" + std::string(field) +
                                                  "`: invalid type: " + describe_json_value(value) +
                                                  ", expected " + std::string(expected));
  };
  if (!found->is_array()) return wrong(*found, "a sequence of strings");
  texts.reserve(found->size());
  for (const auto& element : *found) {
    if (!element.is_string()) return wrong(element, "a string");
    texts.push_back(element.get<std::string>());
    if (field != "fileTypes" && shell::path_holds_nul(texts.back())) {
      return args.argument_error(kSelectionKey, "field `" + std::string(field) + "`: " +
                                                    std::string(shell::kPathHoldsNulText));
    }
  }
  return texts;
}

}  // namespace

Result<std::vector<std::string>> requested_paths(const ArgumentReader& args) {
  auto selection = args.optional_object(kSelectionKey);
  if (!selection) return Failure{std::move(selection).take_error()};
  if (*selection == nullptr) return args.path_list("paths");

  auto file_types = field_texts(args, **selection, "fileTypes", true);
  if (!file_types) return file_types;
  auto except = field_texts(args, **selection, "except", false);
  if (!except) return except;
  auto plus = field_texts(args, **selection, "plus", false);
  if (!plus) return plus;
  auto state = args.state<engine::ScannerState>("state");
  if (!state) return Failure{std::move(state).take_error()};

  std::sort(except->begin(), except->end());
  auto paths = engine::duplicates_except(**state, *file_types, *except);
  paths.insert(paths.end(), std::make_move_iterator(plus->begin()),
               std::make_move_iterator(plus->end()));
  return paths;
}

}  // namespace pairloom
