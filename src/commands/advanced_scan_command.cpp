#include "commands/argument_reader.hpp"
#include "commands/command_bodies.hpp"
#include "commands/reply_encoding.hpp"
#include "engine/duplicate_scan.hpp"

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

  engine::ScanArguments arguments{std::move(*path), std::move(*mode), std::move(*exclusions),
                                  std::move(*file_types)};
  const Result<void> started = engine::start_duplicate_scan(invocation.app, std::move(arguments));
  if (!started) return invocation.responder.reject(started.error());
  invocation.responder.resolve(encode_null());
}

}  // namespace pairloom
