// Paths travel as UTF-8 text. These turn a system path into reply text (invalid sequences
// replaced by U+FFFD) and a text from the page back into a system path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pairloom::platform {

std::string path_to_text(const std::filesystem::path& path);
// The path as text only when it converts without loss; nullopt otherwise.
std::optional<std::string> path_to_exact_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view text);

}  // namespace pairloom::platform
