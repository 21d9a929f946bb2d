// WalkAhead: reads the folders of a directory walk ahead of the walk, on a few threads of its
// own, nearest first in the walk's order, so that the walk, which hands entries on one by
// one in that order, mostly finds them read. The walk itself reads what it needs next when
// no thread has begun it, so it never waits for a thread that has not started.
//
// A folder that cannot be opened for want of a descriptor is waited for while the walk may
// still close one of its own; once every reader and the walk itself wait, it is given up as
// starved.
//
// Bounds: threads stop starting new folders while the walk has more than a fixed number of
// listed entries ahead of it (a single large folder is read whole, as the walk needs it
// anyway); a large folder's metadata reads are split into parts that threads share; only a
// few folders are kept open, the others are reached again by their names.
//
// Only the walk's own thread calls the member functions; stop() (also the destructor) ends
// the reading promptly and joins the threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/unique_fd.hpp"
#include "platform/linux/walk_listing.hpp"
#include "platform/open_file_limit.hpp"

namespace pairloom::platform::walk {

// A place in the walk's order, compared element by element. A folder's listing has its
// parent's key followed by 2i + 1, i being its index among its parent's entries; the
// metadata reads of a folder's entries from index i on have the folder's key followed by 2i.
using OrderKey = std::vector<std::uint64_t>;

// How many entries one task reads the metadata of.
inline constexpr std::size_t kPartEntries = 1024;

class OpenFolder;
struct Folder;

inline constexpr std::size_t kListing = std::numeric_limits<std::size_t>::max();

struct Task {
  std::shared_ptr<Folder> folder;
  std::size_t part = kListing;  // kListing: open and list the folder, then read its first part
  std::shared_ptr<const OpenFolder> open;  // the listed folder, for a later part
};

using TaskQueue = std::map<OrderKey, Task>;

enum class TaskState : std::uint8_t { kQueued, kRunning, kDone };

// Entries [first, first + count) of a folder and what their metadata reads gave.
struct Part {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t name_offset = 0;
  std::vector<EntryRecord> records;
  std::vector<std::shared_ptr<Folder>> folders;  // the entries the walk may enter, in order

  // Under the lock.
  TaskState state = TaskState::kQueued;
  TaskQueue::iterator queued;  // while kQueued and still wanted
};

struct Folder {
  std::size_t depth = 0;
  std::size_t index = 0;  // among its parent's entries
  MountIdentity mount;
  std::shared_ptr<const OpenFolder> base;  // what it is opened below; none for the root
  std::string relative;                    // its names below `base`; the root's path

  // Set by its listing.
  std::string error;     // why it could not be opened or listed whole
  bool starved = false;  // no descriptor could be had for it, nor ever would be
  std::string names;     // each followed by a NUL, in listing order
  std::size_t entry_count = 0;
  std::vector<Part> parts;

  // Under the lock.
  TaskState listing = TaskState::kQueued;
  TaskQueue::iterator queued;  // while kQueued and still wanted
  bool charged = false;        // its entries count against the read-ahead bound

  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();
};

class WalkAhead {
 public:
  // Folders at `max_depth` are not listed. Once `stop` says so, a folder waiting for a
  // descriptor is given up.
  WalkAhead(std::size_t max_depth, std::function<bool()> stop);
  ~WalkAhead();
  WalkAhead(const WalkAhead&) = delete;
  WalkAhead& operator=(const WalkAhead&) = delete;

  // The root folder, opened by its path through any link it is, with the key {}.
  std::shared_ptr<Folder> start(const std::string& root, const MountIdentity& mount);

  // Returns once the folder is listed and its first part read.
  void await_listing(Folder& folder);
  // Returns once the folder's part is read.
  void await_part(Folder& folder, std::size_t part);
  // The walk has handed on every entry of the part.
  void release_part(Folder& folder, std::size_t part);
  // The walk will not enter `folder`, whose listing has the key `first`; `end` is the first
  // key past its contents. What was read below it is let go.
  void abandon(Folder& folder, const OrderKey& first, const OrderKey& end);

  void stop();

 private:
  using Node = TaskQueue::node_type;

  void await(Folder& folder, std::size_t part, std::unique_lock<std::mutex>& lock);
  void run(Task& task, std::span<char> buffer);
  void list(Task& task, std::span<char> buffer);
  // Opens the folder for its listing; 0 or the errno value.
  int open_listed(Folder& folder, const OpenFolder* base, UniqueFd& fd);
  void read_part(Folder& folder, std::size_t part, int fd);
  void place_subfolders(Folder& folder, std::size_t part,
                        const std::shared_ptr<const OpenFolder>& base, std::string_view prefix);
  void publish(Node& node);
  void enqueue_subfolders(Part& part, OrderKey& key);
  bool has_work() const;
  void work();
  void start_workers();

  const std::size_t max_depth_;
  const std::function<bool()> stop_requested_;
  // The walk's own thread and the readers at work.
  DescriptorWaits waits_;
  std::atomic<std::size_t> open_folders_ = 0;
  std::atomic<bool> stopping_ = false;
  std::unique_ptr<char[]> buffer_;  // the walk's own listing buffer

  std::mutex mutex_;
  std::condition_variable work_ready_;  // for the threads
  std::condition_variable done_;        // for the walk
  TaskQueue queue_;
  OrderKey passed_;           // every task before this key is no longer wanted
  std::size_t buffered_ = 0;  // listed entries the walk has not yet handed on
  std::vector<std::thread> workers_;
  bool workers_started_ = false;
  bool walk_waits_ = false;
};

}  // namespace pairloom::platform::walk
