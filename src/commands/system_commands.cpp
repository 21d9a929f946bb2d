// The command bodies of the system services: each decodes its arguments in table order,
// runs the command and answers the page.
#include <chrono>
#include <optional>
#include <string>

#include "commands/argument_reader.hpp"
#include "commands/command_bodies.hpp"
#include "commands/disk_analysis.hpp"
#include "commands/disk_list.hpp"
#include "commands/explorer_integration.hpp"
#include "commands/file_properties.hpp"
#include "commands/junk_files.hpp"
#include "commands/reply_encoding.hpp"
#include "commands/selection_argument.hpp"
#include "engine/progress_ticker.hpp"
#include "platform/free_memory.hpp"
#include "platform/process_arguments.hpp"
#include "removal/handle_duplicates.hpp"

namespace pairloom {
namespace {

// How often a running action tells the page how far it is.
constexpr std::chrono::milliseconds kActionReportPeriod{250};

// action_progress: {done, total}, once the action knows its selection.
void report_action(shell::Application& app, const ActionCounts& counts) {
  // Nothing is sent until the action has counted its selection. counted is read before total, so a
  // report carries a total only once counted is set, for example {"done":3,"total":10}.
  if (!counts.counted.load()) return;
  std::string payload = "{\"done\":";
  payload += std::to_string(counts.done.load(std::memory_order_relaxed));
  payload += ",\"total\":";
  payload += std::to_string(counts.total.load());
  payload += '}';
  // The page learns nothing more from a failed emit; the action goes on regardless.
  (void)app.emit("action_progress", payload);
}

}  // namespace

void run_get_disks(shell::Invocation& invocation) {
  // Without an app or stored VolumeSources the disks are listed from a default-constructed
  // VolumeSources.
  const auto sources =
      invocation.app ? invocation.app->state().get<platform::VolumeSources>() : nullptr;
  invocation.responder.resolve(
      encode_disk_list(get_disks(sources ? *sources : platform::VolumeSources{})));
}

void run_eject_disk(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  // diskId is still checked, so a malformed call gets the argument error and a well-formed one
  // gets the unsupported text.
  auto disk_id = args.text("diskId");
  if (!disk_id) return invocation.responder.reject(disk_id.error());
  invocation.responder.reject(std::string(kEjectUnsupportedText));
}

void run_analyze_disk(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto path = args.path("path");
  if (!path) return invocation.responder.reject(path.error());
  auto exclusions = args.text_list("exclusions");
  if (!exclusions) return invocation.responder.reject(exclusions.error());
  // The exclusions are passed as texts; only `path` goes through the path reader.
  invocation.responder.resolve(encode_disk_analysis(analyze_disk(*path, *exclusions)));
}

void run_scan_junk(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto exclusions = args.text_list("exclusions");
  if (!exclusions) return invocation.responder.reject(exclusions.error());
  invocation.responder.resolve(encode_junk_report(scan_junk(*exclusions)));
}

void run_clean_junk_files(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto exclusions = args.text_list("exclusions");
  if (!exclusions) return invocation.responder.reject(exclusions.error());
  // Cleaning answers with one text, encoded as a JSON string.
  invocation.responder.resolve(encode_text(clean_junk_files(*exclusions)));
}

void run_get_file_properties(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto path = args.path("path");
  if (!path) return invocation.responder.reject(path.error());
  auto properties = get_file_properties(*path);
  // A file whose properties cannot be read rejects the call with that error rather than sending an
  // empty record.
  if (!properties) return invocation.responder.reject(properties.error());
  invocation.responder.resolve(encode_file_properties(*properties));
}

void run_handle_duplicates(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  // The selection, or the plain paths, is decoded first, so its errors come before those of
  // action, destDir, fileTypes and state.
  auto files = requested_files(args);
  if (!files) return invocation.responder.reject(files.error());
  auto action = args.text("action");
  if (!action) return invocation.responder.reject(action.error());
  auto destination = args.optional_absolute_path("destDir");
  if (!destination) return invocation.responder.reject(destination.error());
  auto file_types = args.text_list("fileTypes");
  if (!file_types) return invocation.responder.reject(file_types.error());
  auto state = args.state<engine::ScannerState>("state");
  if (!state) return invocation.responder.reject(state.error());

  // file_action_named turns the action text into an action value; files->paths holds `plus` when
  // there is a selection.
  DuplicateRequest request{std::move(files->paths), file_action_named(*action),
                           std::move(*destination), std::move(*file_types),
                           std::move(files->every_duplicate)};
  // The request holds what the arguments said: a large selection is not kept twice while
  // its files are handled.
  invocation.body = shell::InvokeBody{};
  {
    // counts and the ticker live in this block. The ticker's callback holds counts by reference,
    // and the ticker is declared after counts, so it is destroyed first.
    ActionCounts counts;
    std::optional<engine::ProgressTicker> ticker(std::in_place, kActionReportPeriod,
                                                 [&] { report_action(*invocation.app, counts); });
    // counts goes in as a pointer so the action can update done and total while the ticker reads
    // them.
    auto summary = handle_duplicates(**state, std::move(request), &counts);
    // Destroying the ticker here, rather than at the end of the block, puts its end before the
    // final report and the reply.
    ticker.reset();
    // The last report, all done, comes before the reply.
    report_action(*invocation.app, counts);
    // A failed action still gets the final progress report above before it is rejected.
    if (!summary) {
      invocation.responder.reject(summary.error());
    } else {
      invocation.responder.resolve(encode_handled_duplicates(*summary));
    }
  }
  // Runs after the block, once the summary, counts and ticker are gone.
  platform::return_free_memory();
}

void run_open_file_path(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto path = args.path("path");
  if (!path) return invocation.responder.reject(path.error());
  // An open failure rejects with the error from open_file_path; success answers null.
  if (auto opened = open_file_path(*path); !opened) {
    return invocation.responder.reject(opened.error());
  }
  invocation.responder.resolve(encode_null());
}

void run_get_launch_dir(shell::Invocation& invocation) {
  // launch_dir works from the process's own arguments, and the reply is null when it finds no
  // directory.
  invocation.responder.resolve(encode_optional_text(launch_dir(process_arguments())));
}

void run_setup_context_menu(shell::Invocation& invocation) {
  auto registered = setup_context_menu();
  if (!registered) return invocation.responder.reject(registered.error());
  // On success the context menu setup sends its text as a JSON string.
  invocation.responder.resolve(encode_text(*registered));
}

}  // namespace pairloom
