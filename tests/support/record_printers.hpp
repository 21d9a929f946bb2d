// Lets GoogleTest print reply records as their JSON text when an expectation fails.
#pragma once

#include <ostream>

#include "commands/reply_encoding.hpp"

namespace pairloom {

// GoogleTest finds these overloads by argument-dependent lookup, so each one must sit in the
// namespace of its type.
inline void PrintTo(const JunkReport& report, std::ostream* out) {
  *out << encode_junk_report(report);
}
inline void PrintTo(const DiskAnalysis& analysis, std::ostream* out) {
  *out << encode_disk_analysis(analysis);
}
// This type has no encode function returning text; its serializer appends to a string, so a local
// string is filled first and then printed.
inline void PrintTo(const FolderUsage& folder, std::ostream* out) {
  std::string text;
  serialize_folder_usage(text, folder);
  *out << text;
}
inline void PrintTo(const ExtensionUsage& extension, std::ostream* out) {
  std::string text;
  serialize_extension_usage(text, extension);
  *out << text;
}
inline void PrintTo(const DiskInfo& disk, std::ostream* out) {
  std::string text;
  serialize_disk_info(text, disk);
  *out << text;
}
inline void PrintTo(const FileProperties& properties, std::ostream* out) {
  *out << encode_file_properties(properties);
}

namespace engine {
// The engine's types need their overloads in pairloom::engine for the same lookup to find them.
inline void PrintTo(const ScanSummary& summary, std::ostream* out) {
  *out << encode_scan_summary(summary);
}
inline void PrintTo(const DuplicateGroup& group, std::ostream* out) {
  std::string text;
  serialize_duplicate_group(text, group);
  *out << text;
}
}  // namespace engine

}  // namespace pairloom
