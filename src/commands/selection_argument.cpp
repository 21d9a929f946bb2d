/*
 * Decodes the `selection` argument of an action into RequestedFiles. Without a selection the plain
 * `paths` list is used. Otherwise the fields are checked in a fixed order (fileTypes required,
 * except, plus and groups optional, generation required), and the first bad one fails the whole
 * argument. The helpers share one pattern: find the field, treat missing and null alike, then
 * check its type and each element's type. except and groups come back sorted; plus keeps the
 * page's order.
 */
#include "commands/selection_argument.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/path_argument.hpp"

namespace pairloom {
namespace {

// Every error here is reported against this one argument name, whichever field inside it was
// wrong.
constexpr std::string_view kSelectionKey = "selection";

// The list under `field` of the selection; missing or null: empty, unless `required`.
Result<std::vector<std::string>> field_texts(const ArgumentReader& args,
                                             const nlohmann::json& selection,
                                             std::string_view field, bool required) {
  std::vector<std::string> texts;
  const auto found = selection.find(field);
  // A missing field and an explicit null are treated the same.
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
    // Only path fields are checked for NUL, since file types are not paths. For except = ["a",
    // "b\0c"] the first element is kept and the second fails the argument.
    if (field != "fileTypes" && shell::path_holds_nul(texts.back())) {
      return args.argument_error(kSelectionKey, "field `" + std::string(field) +
                                                    "`: " + std::string(shell::kPathHoldsNulText));
    }
  }
  return texts;
}

// The selection's `groups`, sorted; missing or null: none, meaning every passing group.
Result<std::optional<std::vector<engine::GroupKey>>> field_groups(const ArgumentReader& args,
                                                                  const nlohmann::json& selection) {
  // Missing or null leaves this empty (no group filter), whereas an explicit [] gives an empty
  // list of groups.
  std::optional<std::vector<engine::GroupKey>> keys;
  const auto found = selection.find("groups");
  if (found == selection.end() || found->is_null()) return keys;
  const auto wrong = [&](const nlohmann::json& value, std::string_view expected) {
    return args.argument_error(kSelectionKey,
                               "field `groups`: invalid type: " + describe_json_value(value) +
                                   ", expected " + std::string(expected));
  };
  if (!found->is_array()) return wrong(*found, "a sequence of groups");
  keys.emplace();
  for (const auto& element : *found) {
    // For a non-object element both iterators are end(), so the check below fails it without
    // calling find on a non-object.
    const auto name = element.is_object() ? element.find("hashOrName") : element.end();
    const auto size = element.is_object() ? element.find("fileSize") : element.end();
    // fileSize must be an integer, and a signed one must not be negative: 5 passes, while -1, 5.0
    // and "5" are refused.
    if (name == element.end() || !name->is_string() || size == element.end() ||
        !size->is_number_integer() || (!size->is_number_unsigned() && *size < 0)) {
      return wrong(element, "a group {hashOrName, fileSize}");
    }
    keys->push_back({name->get<std::string>(), size->get<std::uint64_t>()});
  }
  // Ordered by GroupKey's own comparison.
  std::sort(keys->begin(), keys->end());
  return keys;
}

// The selection's `generation`: the scan whose results it was made for.
Result<std::uint64_t> field_generation(const ArgumentReader& args,
                                       const nlohmann::json& selection) {
  const auto found = selection.find("generation");
  if (found == selection.end() || found->is_null()) {
    return args.argument_error(kSelectionKey, "missing field `generation`");
  }
  // The same range rule as fileSize: a non-negative integer, or an unsigned one.
  if (!found->is_number_integer() || (!found->is_number_unsigned() && *found < 0)) {
    return args.argument_error(kSelectionKey,
                               "field `generation`: invalid type: " + describe_json_value(*found) +
                                   ", expected an unsigned 64-bit integer");
  }
  return found->get<std::uint64_t>();
}

}  // namespace

Result<RequestedFiles> requested_files(const ArgumentReader& args) {
  // The outer result fails only on a malformed argument; a null pointer inside it means no
  // selection object.
  auto selection = args.optional_object(kSelectionKey);
  if (!selection) return Failure{std::move(selection).take_error()};
  if (*selection == nullptr) {
    // `paths` is read only when there is no selection; with a selection it is never looked at.
    auto paths = args.path_list("paths");
    if (!paths) return Failure{std::move(paths).take_error()};
    return RequestedFiles{std::move(*paths), std::nullopt};
  }

  // Field order sets which error the page sees when several fields are bad.
  auto file_types = field_texts(args, **selection, "fileTypes", true);
  if (!file_types) return Failure{std::move(file_types).take_error()};
  auto except = field_texts(args, **selection, "except", false);
  if (!except) return Failure{std::move(except).take_error()};
  auto plus = field_texts(args, **selection, "plus", false);
  if (!plus) return Failure{std::move(plus).take_error()};
  auto groups = field_groups(args, **selection);
  if (!groups) return Failure{std::move(groups).take_error()};
  auto generation = field_generation(args, **selection);
  if (!generation) return Failure{std::move(generation).take_error()};

  // except is sorted while plus keeps the page's order.
  std::sort(except->begin(), except->end());
  // The `plus` paths go in the paths field; everything else describes the selection.
  return RequestedFiles{std::move(*plus), EveryDuplicate{std::move(*file_types), std::move(*except),
                                                         std::move(*groups), *generation}};
}

}  // namespace pairloom
