/*
 * Turns the command replies into the compact JSON text the page reads, with every field name fixed
 * here. Each record has a serialize_ function that appends to a shared buffer, and the encode_
 * functions wrap these into a fresh string. append_list writes any span as an array, with a writer
 * per item. Duplicate groups come in two shapes: the full form lists file paths, and the foldered
 * form gives each file as a folder index and a name. Both shapes start with the fields from
 * open_group, and the page head adds the scan generation and per-group counts to the foldered
 * form.
 */
#include "commands/reply_encoding.hpp"

#include "commands/json_writer.hpp"

namespace pairloom {
namespace {

using json::append_key;

// Commas go only between items, so an empty span writes [] and three items write [a,b,c].
template <class T, class Write>
void append_list(std::string& out, std::span<const T> items, Write write) {
  out += '[';
  bool first = true;
  for (const T& item : items) {
    if (!first) out += ',';
    first = false;
    write(out, item);
  }
  out += ']';
}

void append_text_item(std::string& out, const std::string& text) {
  json::append_string(out, text);
}

// Writes its first key with first=true, so the caller must have just opened the object and must
// add any later keys with first=false.
void append_summary_fields(std::string& out, const engine::ScanSummary& summary) {
  append_key(out, "totalWastedBytes", true);
  json::append_u64(out, summary.totalWastedBytes);
  append_key(out, "totalWastedStr", false);
  json::append_string(out, summary.totalWastedStr);
  append_key(out, "totalGroups", false);
  json::append_u64(out, summary.totalGroups);
}

}  // namespace

// The same writers serve one disk here and every disk of serialize_disk_list.
void serialize_disk_info(std::string& out, const DiskInfo& disk) {
  out += '{';
  append_key(out, "id", true);
  json::append_string(out, disk.id);
  append_key(out, "name", false);
  json::append_string(out, disk.name);
  append_key(out, "type", false);
  json::append_string(out, disk.type);
  append_key(out, "totalSpace", false);
  json::append_u64(out, disk.totalSpace);
  append_key(out, "freeSpace", false);
  json::append_u64(out, disk.freeSpace);
  append_key(out, "duplicateSpace", false);
  json::append_u64(out, disk.duplicateSpace);
  append_key(out, "isRemovable", false);
  json::append_bool(out, disk.isRemovable);
  out += '}';
}

void serialize_folder_usage(std::string& out, const FolderUsage& folder) {
  out += '{';
  append_key(out, "path", true);
  json::append_string(out, folder.path);
  append_key(out, "sizeStr", false);
  json::append_string(out, folder.sizeStr);
  append_key(out, "percentage", false);
  json::append_u64(out, folder.percentage);
  append_key(out, "size_bytes", false);
  json::append_u64(out, folder.size_bytes);
  out += '}';
}

void serialize_extension_usage(std::string& out, const ExtensionUsage& extension) {
  out += '{';
  append_key(out, "label", true);
  json::append_string(out, extension.label);
  append_key(out, "sizeStr", false);
  json::append_string(out, extension.sizeStr);
  append_key(out, "size_bytes", false);
  json::append_u64(out, extension.size_bytes);
  out += '}';
}

void serialize_junk_category(std::string& out, const JunkCategory& category) {
  out += '{';
  append_key(out, "name", true);
  json::append_string(out, category.name);
  append_key(out, "sizeStr", false);
  json::append_string(out, category.sizeStr);
  append_key(out, "size_bytes", false);
  json::append_u64(out, category.size_bytes);
  out += '}';
}

// The group's paths as a plain array of strings, in the order they are held.
void serialize_group_files(std::string& out, std::span<const std::string> files) {
  append_list(out, files, append_text_item);
}

namespace {

// Opens a group's object with the fields both forms of a page share.
template <class Group>
void open_group(std::string& out, const Group& group) {
  // Leaves the object open: the caller appends its own fields, each with first=false, and the
  // closing brace. It serves both engine::DuplicateGroup and FolderedGroup, which share these four
  // fields.
  out += '{';
  append_key(out, "hash_or_name", true);
  json::append_string(out, group.hash_or_name);
  append_key(out, "file_size", false);
  json::append_u64(out, group.file_size);
  append_key(out, "total_wasted_size", false);
  json::append_u64(out, group.total_wasted_size);
  append_key(out, "sizeStr", false);
  json::append_string(out, group.sizeStr);
}

// The places of the names of a file that follow its first name; left out when the group's
// files each have one name, so such a group reads as it always has.
void append_same_file_rows(std::string& out, std::span<const std::uint32_t> rows) {
  // Rows {2} give ,"sameFileAsAbove":[2]; an empty list writes neither key nor array.
  if (rows.empty()) return;
  append_key(out, "sameFileAsAbove", false);
  append_list(out, rows, [](std::string& to, std::uint32_t row) { json::append_u64(to, row); });
}

}  // namespace

// Gives {"hash_or_name":…,"file_size":…,"total_wasted_size":…,"sizeStr":…,"files":[…]}, with
// sameFileAsAbove before the closing brace only when some rows are listed.
void serialize_duplicate_group(std::string& out, const engine::DuplicateGroup& group) {
  open_group(out, group);
  append_key(out, "files", false);
  serialize_group_files(out, group.files);
  append_same_file_rows(out, group.same_file_rows);
  out += '}';
}

void serialize_folders_field(std::string& out, std::span<const FolderUsage> folders) {
  append_list(out, folders, serialize_folder_usage);
}

void serialize_extensions_field(std::string& out, std::span<const ExtensionUsage> extensions) {
  append_list(out, extensions, serialize_extension_usage);
}

void serialize_categories_field(std::string& out, std::span<const JunkCategory> categories) {
  append_list(out, categories, serialize_junk_category);
}

void serialize_group_list(std::string& out, std::span<const engine::DuplicateGroup> groups) {
  append_list(out, groups, serialize_duplicate_group);
}

void serialize_disk_list(std::string& out, std::span<const DiskInfo> disks) {
  append_list(out, disks, serialize_disk_info);
}

// Just the three summary fields, e.g. {"totalWastedBytes":0,"totalWastedStr":…,"totalGroups":0}.
std::string encode_scan_summary(const engine::ScanSummary& summary) {
  std::string out = "{";
  append_summary_fields(out, summary);
  out += '}';
  return out;
}

// The summary fields come first, then failedPaths and failures; both arrays are written even when
// empty, and each failure is a {"path","reason"} object.
std::string encode_handled_duplicates(const HandledDuplicates& handled) {
  std::string out = "{";
  append_summary_fields(out, handled.summary);
  append_key(out, "failedPaths", false);
  append_list(out, std::span<const std::string>(handled.failedPaths), append_text_item);
  append_key(out, "failures", false);
  append_list(out, std::span<const FailedFile>(handled.failures),
              [](std::string& into, const FailedFile& failed) {
                into += '{';
                append_key(into, "path", true);
                json::append_string(into, failed.path);
                append_key(into, "reason", false);
                json::append_string(into, failed.reason);
                into += '}';
              });
  out += '}';
  return out;
}

// created_secs is always written as a number, even when the file system gave no creation time.
std::string encode_file_properties(const FileProperties& properties) {
  std::string out = "{";
  append_key(out, "name", true);
  json::append_string(out, properties.name);
  append_key(out, "path", false);
  json::append_string(out, properties.path);
  append_key(out, "size_str", false);
  json::append_string(out, properties.size_str);
  append_key(out, "size_bytes", false);
  json::append_u64(out, properties.size_bytes);
  append_key(out, "created_secs", false);
  json::append_u64(out, properties.created_secs);
  append_key(out, "modified_secs", false);
  json::append_u64(out, properties.modified_secs);
  out += '}';
  return out;
}

std::string encode_disk_analysis(const DiskAnalysis& analysis) {
  std::string out = "{";
  append_key(out, "folders", true);
  serialize_folders_field(out, analysis.folders);
  append_key(out, "extensions", false);
  serialize_extensions_field(out, analysis.extensions);
  append_key(out, "totalScannedBytes", false);
  json::append_u64(out, analysis.totalScannedBytes);
  out += '}';
  return out;
}

std::string encode_junk_report(const JunkReport& report) {
  std::string out = "{";
  append_key(out, "totalSizeStr", true);
  json::append_string(out, report.totalSizeStr);
  append_key(out, "categories", false);
  serialize_categories_field(out, report.categories);
  out += '}';
  return out;
}

// A bare top-level array, not wrapped in an object.
std::string encode_group_list(std::span<const engine::DuplicateGroup> groups) {
  std::string out;
  serialize_group_list(out, groups);
  return out;
}

namespace {

// Writes the files as two separate arrays, a folder number and a name per entry, not as pairs of
// them.
void append_file_folders(std::string& out, const engine::FolderedGroup& group) {
  append_key(out, "folders", false);
  append_list(out, std::span<const std::uint32_t>(group.folders),
              [](std::string& to, std::uint32_t folder) { json::append_u64(to, folder); });
  append_key(out, "names", false);
  append_list(out, std::span<const std::string_view>(group.names),
              [](std::string& to, std::string_view name) { json::append_string(to, name); });
}

// `counted` decides two things: whether "folders" opens the object, since the page head writes
// generation before it, and whether fileCount and furtherNames are added to each group.
void append_foldered_groups(std::string& out, const engine::FolderedPage& page, bool counted) {
  append_key(out, "folders", !counted);
  append_list(out, std::span<const std::string>(page.folders), append_text_item);
  append_key(out, "groups", false);
  out += '[';
  bool first_group = true;
  for (const engine::FolderedGroup& group : page.groups) {
    if (!first_group) out += ',';
    first_group = false;
    open_group(out, group);
    if (counted) {
      append_key(out, "fileCount", false);
      json::append_u64(out, group.file_count);
      // furtherNames appears only when nonzero, so a group without extra names has no such key.
      if (group.further_names != 0) {
        append_key(out, "furtherNames", false);
        json::append_u64(out, group.further_names);
      }
    }
    append_file_folders(out, group);
    append_same_file_rows(out, group.same_file_rows);
    out += '}';
  }
  out += ']';
}

}  // namespace

// A page of groups with no generation and no counts: {"folders":[…],"groups":[…]}.
std::string encode_foldered_page(const engine::FolderedPage& page) {
  std::string out = "{";
  append_foldered_groups(out, page, false);
  out += '}';
  return out;
}

// Begins {"generation":7,"folders":[…],"groups":[…]} for a page of generation 7, each group
// carrying its fileCount.
std::string encode_page_head(const engine::FolderedPage& page) {
  std::string out = "{";
  append_key(out, "generation", true);
  json::append_u64(out, page.generation);
  append_foldered_groups(out, page, true);
  out += '}';
  return out;
}

// No rows become the JSON literal null rather than an empty page.
std::string encode_group_rows(const std::optional<engine::FolderedPage>& rows) {
  return rows ? encode_foldered_page(*rows) : encode_null();
}

std::string encode_disk_list(std::span<const DiskInfo> disks) {
  std::string out;
  serialize_disk_list(out, disks);
  return out;
}

// A bare array of JSON strings, each escaped by append_string.
std::string encode_text_list(std::span<const std::string> texts) {
  std::string out;
  append_list(out, texts, append_text_item);
  return out;
}

std::string encode_text(std::string_view text) {
  return json::encode_string(text);
}

// An absent text becomes null; a present one, even an empty one, becomes a quoted string.
std::string encode_optional_text(const std::optional<std::string>& text) {
  return text ? encode_text(*text) : encode_null();
}

std::string encode_null() {
  return "null";
}

}  // namespace pairloom
