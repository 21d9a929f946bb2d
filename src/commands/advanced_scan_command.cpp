/*
 * Decodes the advanced_scan arguments, looks up the registered scan state and cancel flag, and
 * starts a duplicate scan whose progress reaches the page through the sink's app events. Each
 * decode step returns at its first failure, so once one key is bad the later keys are not read.
 * The reply is null as soon as the scan has started, so a caller waits for the scan's own events
 * to learn when it ends.
 */
#include <memory>
#include <string_view>

#include "commands/argument_reader.hpp"
#include "commands/command_bodies.hpp"
#include "commands/reply_encoding.hpp"
#include "engine/duplicate_scan.hpp"
#include "engine/scan_mode.hpp"

namespace pairloom {

void run_advanced_scan(shell::Invocation& invocation) {
  ArgumentReader args(invocation);
  auto path = args.path("path");
  if (!path) return invocation.responder.reject(path.error());
  auto mode = args.text("mode");
  if (!mode) return invocation.responder.reject(mode.error());
  auto exclusions = args.text_list("exclusions");
  if (!exclusions) return invocation.responder.reject(exclusions.error());
  auto file_types = args.text_list("fileTypes");
  if (!file_types) return invocation.responder.reject(file_types.error());

  // Both come from managed state; a host that never registered them is refused here, before any
  // scan starts.
  auto state = invocation.app->state().get<engine::ScannerState>();
  auto cancel = invocation.app->state().get<engine::CancelFlag>();
  if (!state || !cancel) return invocation.responder.reject("the scan state is not registered");
  // The page learns nothing more from a failed emit; the scan goes on regardless.
  engine::EventSink emit = [app = invocation.app](std::string_view event,
                                                  std::string_view payload_json) {
    (void)app->emit(event, payload_json);
  };
  // The decoded values are moved in, since none of them is used again in this body.
  engine::ScanArguments arguments{std::move(*path), engine::scan_mode_of(*mode),
                                  std::move(*exclusions), std::move(*file_types)};
  const Result<void> started = engine::start_duplicate_scan(
      {std::move(state), std::move(cancel), std::move(emit)}, std::move(arguments));
  // A scan that cannot start is the command's failure; otherwise the call is answered at once
  // while the scan goes on.
  if (!started) return invocation.responder.reject(started.error());
  invocation.responder.resolve(encode_null());
}

}  // namespace pairloom
