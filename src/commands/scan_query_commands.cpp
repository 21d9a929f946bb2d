/*
 * Command bodies that query the results of a scan. Each reads its named arguments through
 * ArgumentReader, rejects on the first argument that fails, calls the matching engine query on the
 * shared ScannerState and resolves with the encoded reply. Arguments are read in a fixed order, so
 * when several are bad only the first one's error reaches the page. The three page commands share
 * read_page_request, which sends the rejection itself and returns nothing, so its caller only has
 * to stop.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/argument_reader.hpp"
#include "commands/command_bodies.hpp"
#include "commands/reply_encoding.hpp"
#include "engine/scan_queries.hpp"

namespace pairloom {

void run_cancel_scan(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  // Cancelling takes its own CancelFlag state rather than the ScannerState; the double dereference
  // unwraps the result and then the state handle.
  auto flag = args.state<engine::CancelFlag>("cancelFlag");
  if (!flag) return invocation.responder.reject(flag.error());
  engine::cancel_scan(**flag);
  invocation.responder.resolve(encode_null());
}

void run_get_scan_summary(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto state = args.state<engine::ScannerState>("state");
  if (!state) return invocation.responder.reject(state.error());
  // fileTypes is read only after the state has been found, so a missing state hides a bad
  // fileTypes.
  auto file_types = args.text_list("fileTypes");
  if (!file_types) return invocation.responder.reject(file_types.error());
  const auto summary = engine::get_scan_summary(**state, *file_types);
  invocation.responder.resolve(encode_scan_summary(summary));
}

namespace {

// The state is held by shared_ptr, which keeps it alive for as long as the request is used.
struct PageRequest {
  std::uint64_t page = 0;
  std::uint64_t page_size = 0;
  std::vector<std::string> file_types;
  std::shared_ptr<engine::ScannerState> state;
};

// The arguments of both page commands, in their order; answers the refusal itself.
std::optional<PageRequest> read_page_request(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto page = args.u64("page");
  if (!page) {
    invocation.responder.reject(page.error());
    return std::nullopt;
  }
  auto page_size = args.u64("pageSize");
  if (!page_size) {
    invocation.responder.reject(page_size.error());
    return std::nullopt;
  }
  auto file_types = args.text_list("fileTypes");
  if (!file_types) {
    invocation.responder.reject(file_types.error());
    return std::nullopt;
  }
  auto state = args.state<engine::ScannerState>("state");
  if (!state) {
    invocation.responder.reject(state.error());
    return std::nullopt;
  }
  // The file type list and the state handle are moved into the request rather than copied.
  return PageRequest{*page, *page_size, std::move(*file_types), std::move(*state)};
}

}  // namespace

void run_get_scan_page(shell::Invocation& invocation) {
  const auto request = read_page_request(invocation);
  if (!request) return;
  // The flat page: a list of groups with no folder table.
  const auto groups = engine::get_scan_page(*request->state, request->page, request->page_size,
                                            request->file_types);
  invocation.responder.resolve(encode_group_list(groups));
}

void run_get_scan_page_by_folder(shell::Invocation& invocation) {
  const auto request = read_page_request(invocation);
  if (!request) return;
  // The foldered form: a shared folder table that each group refers to by number.
  const auto foldered = engine::get_scan_page_by_folder(*request->state, request->page,
                                                        request->page_size, request->file_types);
  invocation.responder.resolve(encode_foldered_page(foldered));
}

void run_get_scan_page_head(shell::Invocation& invocation) {
  const auto request = read_page_request(invocation);
  if (!request) return;
  // A second ArgumentReader reads `rows` last, so an error in page, pageSize, fileTypes or state
  // is reported before one in rows.
  auto rows = ArgumentReader(invocation).u64("rows");
  if (!rows) return invocation.responder.reject(rows.error());
  // The extra rows argument is passed through to the folder query; encode_page_head then adds
  // generation, fileCount and furtherNames.
  const auto head = engine::get_scan_page_by_folder(*request->state, request->page,
                                                    request->page_size, request->file_types, *rows);
  invocation.responder.resolve(encode_page_head(head));
}

void run_get_group_rows(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  // The group is named by its hashOrName text plus three numbers, all needed to find it.
  engine::GroupName name;
  auto key = args.text("hashOrName");
  if (!key) return invocation.responder.reject(key.error());
  name.hash_or_name = std::move(*key);
  // Reads fileSize, fileCount and generation in that order, writing each through its pointer into
  // the name; the first one missing or not a number rejects the call.
  for (auto [field, value] :
       {std::pair{"fileSize", &name.file_size}, std::pair{"fileCount", &name.file_count},
        std::pair{"generation", &name.generation}}) {
    auto number = args.u64(field);
    if (!number) return invocation.responder.reject(number.error());
    *value = *number;
  }
  auto from = args.u64("from");
  if (!from) return invocation.responder.reject(from.error());
  auto count = args.u64("count");
  if (!count) return invocation.responder.reject(count.error());
  auto state = args.state<engine::ScannerState>("state");
  if (!state) return invocation.responder.reject(state.error());
  // get_group_rows returns an optional page, and encode_group_rows writes null when it is empty.
  invocation.responder.resolve(
      encode_group_rows(engine::get_group_rows(**state, name, *from, *count)));
}

void run_get_all_duplicates(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto file_types = args.text_list("fileTypes");
  if (!file_types) return invocation.responder.reject(file_types.error());
  auto state = args.state<engine::ScannerState>("state");
  if (!state) return invocation.responder.reject(state.error());
  // The paths come back in the engine's order and are sent as a JSON list of strings.
  const auto paths = engine::get_all_duplicates(**state, *file_types);
  invocation.responder.resolve(encode_text_list(paths));
}

void run_count_duplicates(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto file_types = args.text_list("fileTypes");
  if (!file_types) return invocation.responder.reject(file_types.error());
  auto state = args.state<engine::ScannerState>("state");
  if (!state) return invocation.responder.reject(state.error());
  // The count is sent as bare JSON number text from to_string, with no encoder.
  invocation.responder.resolve(std::to_string(engine::count_duplicates(**state, *file_types)));
}

}  // namespace pairloom
