// File categories: every file belongs to one of ten categories by its extension alone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pairloom::engine {

// The extension of a path's final component, as every file-type rule takes it: none for
// a component without a dot or whose only dot comes first (".gitignore"), possibly empty
// ("archive."). Invalid UTF-8 is replaced by U+FFFD.
std::optional<std::string> file_extension(std::string_view path);

// One of "Documents", "Images", "Videos", "Audio", "Archives", "Executables", "Databases",
// "Emails", "Developer" or "Other", for an extension in any case. Thread-safe.
std::string_view category_of_extension(std::string_view extension);

// The fileTypes argument: category names or the word "all".
using FileTypeFilter = std::span<const std::string>;

// Scan-time rule: "all" keeps every file; otherwise the file's category must be listed.
// An empty list keeps nothing.
bool filter_keeps_category(FileTypeFilter filter, std::string_view category);
bool filter_holds_all(FileTypeFilter filter);

}  // namespace pairloom::engine
