// The JSON text of every command reply. Each encode_* writes one whole reply into one
// buffer; the serialize_* writers append one record or field to a buffer being built.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply_records.hpp"
#include "engine/scan_queries.hpp"
#include "engine/scan_results.hpp"

namespace pairloom {

void serialize_disk_info(std::string& out, const DiskInfo& disk);
void serialize_folder_usage(std::string& out, const FolderUsage& folder);
void serialize_extension_usage(std::string& out, const ExtensionUsage& extension);
void serialize_junk_category(std::string& out, const JunkCategory& category);
void serialize_duplicate_group(std::string& out, const engine::DuplicateGroup& group);

void serialize_folders_field(std::string& out, std::span<const FolderUsage> folders);
void serialize_extensions_field(std::string& out, std::span<const ExtensionUsage> extensions);
void serialize_categories_field(std::string& out, std::span<const JunkCategory> categories);
void serialize_group_files(std::string& out, std::span<const std::string> files);

void serialize_group_list(std::string& out, std::span<const engine::DuplicateGroup> groups);
void serialize_disk_list(std::string& out, std::span<const DiskInfo> disks);

std::string encode_scan_summary(const engine::ScanSummary& summary);
std::string encode_handled_duplicates(const HandledDuplicates& handled);
std::string encode_file_properties(const FileProperties& properties);
std::string encode_disk_analysis(const DiskAnalysis& analysis);
std::string encode_junk_report(const JunkReport& report);
std::string encode_group_list(std::span<const engine::DuplicateGroup> groups);
// {"folders":[...],"groups":[{...,"folders":[numbers],"names":[...]}]}
std::string encode_foldered_page(const engine::FolderedPage& page);
// The same with {"generation":n, ...} first and each group's "fileCount" (and "furtherNames"
// when not 0) after its "sizeStr".
std::string encode_page_head(const engine::FolderedPage& page);
// One group's rows as a page of that group alone, or null.
std::string encode_group_rows(const std::optional<engine::FolderedPage>& rows);
std::string encode_disk_list(std::span<const DiskInfo> disks);
std::string encode_text_list(std::span<const std::string> texts);
std::string encode_text(std::string_view text);
std::string encode_optional_text(const std::optional<std::string>& text);
std::string encode_null();

}  // namespace pairloom
