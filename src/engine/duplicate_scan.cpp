#include "engine/duplicate_scan.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "engine/duplicate_confirmation.hpp"
#include "engine/exclusions.hpp"
#include "engine/file_category.hpp"
#include "engine/format_size.hpp"
#include "engine/progress_ticker.hpp"
#include "engine/scan_counters.hpp"
#include "engine/scan_results.hpp"
#include "engine/scan_stop.hpp"
#include "engine/work_pool.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_identity.hpp"
#include "platform/os_error.hpp"
#include "platform/utf8.hpp"

namespace pairloom::engine {
namespace {

constexpr std::string_view kProgressEvent = "scan_progress";
constexpr std::string_view kCompleteEvent = "scan_complete";
// How long the page may go without hearing from a running scan.
constexpr std::chrono::milliseconds kReportPeriod{250};

// The payload of scan_progress: what the scan has done so far, and whether groups were
// merged since the page was last told so (it reloads the results only then).
std::string progress_payload(const ScanCounters& counters, bool groups_changed) {
  const std::uint64_t bytes = counters.bytes_read.load(std::memory_order_relaxed);
  std::string payload = "{\"filesFound\":";
  payload += std::to_string(counters.files_found.load(std::memory_order_relaxed));
  payload += ",\"filesCompared\":";
  payload += std::to_string(counters.files_compared.load(std::memory_order_relaxed));
  payload += ",\"bytesRead\":";
  payload += std::to_string(bytes);
  // format_size's text holds digits, a point, a space and letters: nothing to escape.
  payload += ",\"bytesReadStr\":\"";
  payload += format_size(bytes);
  payload += "\",\"groupsChanged\":";
  payload += groups_changed ? "true" : "false";
  payload += '}';
  return payload;
}

// Text from the system as UTF-8, invalid sequences replaced; `scratch` holds a replaced one.
std::string_view valid_text(std::string_view bytes, std::string& scratch) {
  if (is_valid_utf8(bytes)) return bytes;
  scratch = to_valid_utf8(bytes);
  return scratch;
}

// The end of a scan that could get no descriptor while it held none it would let go.
std::string out_of_descriptors_text(std::string_view system_text) {
  return "The scan stopped: the system lets this program open too few files at once (" +
         std::string(system_text) + ")";
}

// The payload of scan_complete for a scan that failed: {"error": text}.
std::string error_payload(std::string_view text) {
  std::string payload = R"({"error":")";
  for (const char c : text) {
    if (c == '"' || c == '\\') payload += '\\';
    payload += c;
  }
  return payload + "\"}";
}

// The name an entry below the root has in its folder.
std::string_view name_in_folder(std::string_view path) {
  return path.substr(path.rfind('/') + 1);
}

// Phase 1: the kept files, each with its folder and name. Nothing when the scan was stopped
// during the walk, or when the walk could get no descriptor (then `failure` says so). A name
// is converted to text on its own, which gives the text the whole path would give: the
// separator is never part of an invalid sequence.
std::optional<ScannedFiles> gather_files(const ScanArguments& arguments, const ScanStopToken& stop,
                                         std::string& failure,
                                         std::atomic<std::uint64_t>& files_found) {
  ScannedFiles files;
  std::uint64_t found = 0;  // only this thread writes the counter: a plain store serves
  // The folder the walk is in at each depth: an entry at depth d lies in folders[d - 1].
  std::vector<ScannedFiles::Id> folders;
  std::string scratch;
  // A trashed file is no copy to weigh against its live original.
  FilteredWalk walk = walk_without_excluded(
      platform::DirectoryWalker(arguments.path, platform::DirectoryWalker::kNoDepthLimit,
                                [&stop] { return stop.stop_requested(); }),
      arguments.exclusions, platform::TrashFolderTest(arguments.path));
  const bool every_type = filter_holds_all(arguments.fileTypes);
  while (auto item = walk.next()) {
    if (stop.stop_requested()) return std::nullopt;
    // Folders that cannot be listed and entries that vanished are skipped silently.
    auto* entry = std::get_if<platform::WalkEntry>(&*item);
    if (entry == nullptr) {
      const auto& error = std::get<platform::WalkError>(*item);
      if (!error.out_of_descriptors) continue;
      failure = out_of_descriptors_text(error.message);
      return std::nullopt;
    }
    const std::size_t depth = entry->depth;
    if (entry->is_directory()) {
      folders.resize(depth + 1);
      const platform::FolderIdentity identity{entry->device, entry->inode};
      folders[depth] =
          depth == 0 ? files.add_folder(ScannedFiles::kNoFolder, valid_text(entry->path, scratch),
                                        identity)
                     : files.add_folder(folders[depth - 1],
                                        valid_text(name_in_folder(entry->path), scratch), identity);
      continue;
    }
    if (!entry->is_file()) continue;
    files_found.store(++found, std::memory_order_relaxed);
    if (entry->length == 0) continue;
    if (!every_type) {
      const std::string extension = file_extension(entry->path).value_or(std::string());
      if (!filter_keeps_category(arguments.fileTypes, category_of_extension(extension))) continue;
    }
    const platform::FileIdentity identity{
        entry->device, entry->inode, entry->length,
        platform::nanoseconds_since_epoch(entry->modified_seconds, entry->modified_nanoseconds)};
    if (depth == 0) {
      files.add_path(valid_text(entry->path, scratch), entry->length, identity);  // root: a file
    } else {
      files.add_file(folders[depth - 1], valid_text(name_in_folder(entry->path), scratch),
                     entry->length, identity);
    }
  }
  return files;
}

class ScanThread {
 public:
  explicit ScanThread(ScanRequest request)
      : request_(std::move(request)),
        state_(request_.context.state),
        cancel_(request_.context.cancel),
        stop_(cancel_, state_, request_.generation) {}

  // The page hears from the scan at its start, after at most kReportPeriod without a report
  // (from a ticker, whatever the scan is busy with), after merged batches as the 250 ms
  // rule allows, and with the final counts just before scan_complete.
  void run(const ScanClock& clock) {
    report(false);
    std::optional<ProgressTicker> ticker(std::in_place, kReportPeriod, [this] { report(false); });
    // The pool's threads start while the walk runs, not when the first bucket waits.
    warm_up_pool();
    std::string failure;
    std::optional<ScannedFiles> gathered =
        gather_files(request_.arguments, stop_, failure, counters_->files_found);
    if (!gathered) {
      if (!failure.empty()) emit_if_current(kCompleteEvent, error_payload(failure));
      return;
    }
    auto files = std::make_shared<const ScannedFiles>(std::move(*gathered));
    if (!hand_files_to_store(files)) return;

    auto [sender, receiver] = make_batch_channel<Batch>();
    auto outcome = std::make_shared<JobOutcome>();
    start_hashing_job(std::move(sender), keep_multi_file_sizes(std::move(files)),
                      request_.arguments.mode, stop_, outcome, counters_);
    ProgressThrottle progress(clock());

    while (std::optional<Batch> batch = receiver.receive()) {
      if (cancel_->value.load()) break;
      if (!merge(std::move(*batch))) return;
      if (progress.due(clock())) {
        report(true);
        ticker->postpone();
        progress.restart(clock());
      }
    }

    if (!sort_groups()) return;
    ticker.reset();
    report(false);
    if (const int error = outcome->out_of_descriptors.load()) {
      emit_if_current(kCompleteEvent, error_payload(out_of_descriptors_text(os_error_text(error))));
      return;
    }
    emit_if_current(kCompleteEvent);
  }

 private:
  // The groups to come name their files by number in `files`. False when a newer scan owns
  // the store.
  bool hand_files_to_store(std::shared_ptr<const ScannedFiles> files) {
    std::lock_guard lock(state_->mutex);
    if (state_->generation.load() != request_.generation) return false;
    if (state_->results) state_->results->files = std::move(files);
    return true;
  }

  // False when a newer scan owns the store.
  bool merge(Batch batch) {
    std::lock_guard lock(state_->mutex);
    if (state_->generation.load() != request_.generation) return false;
    if (state_->results) {
      auto& groups = state_->results->groups;
      groups.insert(groups.end(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
    }
    return true;
  }

  bool sort_groups() {
    std::lock_guard lock(state_->mutex);
    if (state_->generation.load() != request_.generation) return false;
    if (state_->results) sort_groups_by_waste(state_->results->groups);
    return true;
  }

  // Holding the events lock keeps a newer scan from starting between the check and the
  // emit, so the page never hears from this scan once the newer one has begun.
  void emit_if_current(std::string_view event, std::string_view payload = "null") {
    std::lock_guard lock(state_->events_mutex);
    if (state_->generation.load() != request_.generation) return;
    request_.context.emit(event, payload);
  }

  // A scan_progress with the counts. Holding the events lock keeps the reports in the order
  // of their counts; a cancelled scan reports nothing more.
  void report(bool groups_changed) {
    std::lock_guard lock(state_->events_mutex);
    if (cancel_->value.load() || state_->generation.load() != request_.generation) return;
    request_.context.emit(kProgressEvent, progress_payload(*counters_, groups_changed));
  }

  ScanRequest request_;
  std::shared_ptr<ScannerState> state_;
  std::shared_ptr<CancelFlag> cancel_;
  ScanStopToken stop_;
  // Shared with the pool job, which may outlive this thread after a cancel.
  std::shared_ptr<ScanCounters> counters_ = std::make_shared<ScanCounters>();
};

}  // namespace

void sort_groups_by_waste(std::vector<StoredGroup>& groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const StoredGroup& a, const StoredGroup& b) {
    return a.total_wasted_size > b.total_wasted_size;
  });
}

bool ProgressThrottle::due(std::chrono::steady_clock::time_point now) const {
  if (now <= last_) return false;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count() > 250;
}

Result<void> start_detached_thread(Task task) {
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error& error) {
    return os_failure(error.code().value());
  }
  return {};
}

Result<void> start_duplicate_scan(ScanContext context, ScanArguments arguments,
                                  const ScanOptions& options) {
  ScannerState* const state = context.state.get();

  std::uint64_t generation = 0;
  {
    std::lock_guard events_lock(state->events_mutex);
    std::lock_guard store_lock(state->mutex);
    state->results.emplace();
    state->results->root = arguments.path;
    state->results->fast_mode = arguments.mode == ScanMode::fast;
    generation = state->generation.load() + 1;
    state->generation.store(generation);
  }
  context.cancel->value.store(false);

  ScanRequest request{std::move(context), std::move(arguments), generation};
  return options.start_thread([request = std::move(request), clock = options.clock]() mutable {
    run_duplicate_scan(std::move(request), clock);
  });
}

void run_duplicate_scan(ScanRequest request, const ScanClock& clock) {
  ScanThread(std::move(request)).run(clock);
}

}  // namespace pairloom::engine
