#include "platform/free_name.hpp"

#include <string>

#include "platform/path_text.hpp"

namespace pairloom::platform {

std::filesystem::path numbered_name(const std::filesystem::path& name, unsigned number) {
  if (number < 2) return name;
  std::filesystem::path numbered = name.stem();
  numbered += " (" + std::to_string(number) + ")";
  numbered += name.extension();
  return numbered;
}

FileOutcome with_first_free_name(
    const std::filesystem::path& name,
    const std::function<FileOutcome(const std::filesystem::path& candidate)>& attempt) {
  for (unsigned number = 1; number <= kMostNumberedNames; ++number) {
    auto outcome = attempt(numbered_name(name, number));
    if (outcome.kind() != FileErrorKind::name_taken) return outcome;
  }
  return FileOutcome(FileErrorKind::other, "No free name for " + path_to_text(name) + " after " +
                                               std::to_string(kMostNumberedNames) + " tries");
}

}  // namespace pairloom::platform
