#include "platform/linux/walk_ahead.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/open_file_limit.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform::walk {
namespace {

constexpr std::size_t kListingBufferBytes = 64 * 1024;

// Threads reading ahead of the walk, besides the walk's own, and how many listed entries they
// may keep ahead of it. The metadata reads spend their time in the kernel and scale with
// threads, while the walk itself only hands entries on. A walk that catches up with them
// reads the next folder itself, alone: the bound keeps dozens of folders of a thousand
// entries ahead, for a few MB.
constexpr unsigned kMaxWorkers = 6;
constexpr std::size_t kReadAheadEntries = 64 * 1024;

// Folders kept open for their subfolders; past this many, or past an eighth of the open-file
// limit, a subfolder is reached by its names from the nearest folder still open.
constexpr std::size_t kMaxOpenFolders = 64;

std::size_t most_open_folders() {
  return std::min(kMaxOpenFolders, open_file_limit() / 8);
}

// Folders whose destruction is under way on this thread: a tree read ahead is let go one
// folder after another, never by a recursion as deep as the tree.
thread_local std::vector<std::shared_ptr<Folder>>* folders_to_release = nullptr;

}  // namespace

class OpenFolder {
 public:
  OpenFolder(UniqueFd fd, std::atomic<std::size_t>& open_count)
      : fd_(std::move(fd)), open_count_(open_count) {
    ++open_count_;
  }
  ~OpenFolder() { --open_count_; }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  int get() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  std::atomic<std::size_t>& open_count_;
};

Folder::~Folder() {
  std::vector<std::shared_ptr<Folder>> released;
  std::vector<std::shared_ptr<Folder>>& pending =
      folders_to_release != nullptr ? *folders_to_release : released;
  for (Part& part : parts) {
    for (auto& folder : part.folders) {
      if (folder != nullptr) pending.push_back(std::move(folder));
    }
  }
  if (folders_to_release != nullptr) return;
  folders_to_release = &released;
  while (!released.empty()) {
    std::shared_ptr<Folder> folder = std::move(released.back());
    released.pop_back();
    folder.reset();  // its subfolders join `released`
  }
  folders_to_release = nullptr;
}

WalkAhead::WalkAhead(std::size_t max_depth, std::function<bool()> stop)
    : max_depth_(max_depth),
      stop_requested_(std::move(stop)),
      buffer_(std::make_unique_for_overwrite<char[]>(kListingBufferBytes)) {
  waits_.begin_task();  // the walk's own thread, until the walk ends
}

WalkAhead::~WalkAhead() {
  stop();
}

std::shared_ptr<Folder> WalkAhead::start(const std::string& root, const MountIdentity& mount) {
  auto folder = std::make_shared<Folder>();
  folder->mount = mount;
  folder->relative = root;
  const std::lock_guard lock(mutex_);
  folder->queued = queue_.emplace(OrderKey{}, Task{folder, kListing, nullptr}).first;
  return folder;
}

void WalkAhead::await_listing(Folder& folder) {
  std::unique_lock lock(mutex_);
  await(folder, kListing, lock);
  const bool start = !workers_started_ && !queue_.empty();
  lock.unlock();
  if (start) start_workers();
}

void WalkAhead::await_part(Folder& folder, std::size_t part) {
  std::unique_lock lock(mutex_);
  await(folder, part, lock);
}

void WalkAhead::await(Folder& folder, std::size_t part, std::unique_lock<std::mutex>& lock) {
  TaskState& state = part == kListing ? folder.listing : folder.parts[part].state;
  if (state == TaskState::kQueued) {
    // No thread has begun it: read it here rather than wait.
    Node node = queue_.extract(part == kListing ? folder.queued : folder.parts[part].queued);
    state = TaskState::kRunning;
    lock.unlock();
    run(node.mapped(), {buffer_.get(), kListingBufferBytes});
    lock.lock();
    publish(node);
    return;
  }
  walk_waits_ = true;
  waits_.begin_wait();
  done_.wait(lock, [&] { return state == TaskState::kDone; });
  waits_.end_wait();
  walk_waits_ = false;
}

void WalkAhead::release_part(Folder& folder, std::size_t part) {
  bool below_bound = false;
  {
    const std::lock_guard lock(mutex_);
    if (folder.charged) {
      below_bound = buffered_ >= kReadAheadEntries;
      buffered_ -= folder.parts[part].count;
      below_bound = below_bound && buffered_ < kReadAheadEntries;
    }
  }
  if (below_bound) work_ready_.notify_all();
  Part& released = folder.parts[part];
  std::vector<EntryRecord>().swap(released.records);
  std::vector<std::shared_ptr<Folder>>().swap(released.folders);
}

void WalkAhead::abandon(Folder& folder, const OrderKey& first, const OrderKey& end) {
  std::vector<Task> unwanted;
  {
    const std::lock_guard lock(mutex_);
    passed_ = end;
    auto it = queue_.lower_bound(first);
    while (it != queue_.end() && it->first < end) {
      unwanted.push_back(std::move(it->second));
      it = queue_.erase(it);
    }
    // Give back what the folders already listed below it counted against the bound.
    std::vector<Folder*> listed{&folder};
    while (!listed.empty()) {
      Folder* below = listed.back();
      listed.pop_back();
      if (below->listing != TaskState::kDone) continue;
      if (below->charged) buffered_ -= below->entry_count;
      below->charged = false;
      for (const Part& part : below->parts) {
        if (part.state != TaskState::kDone) continue;
        for (const auto& subfolder : part.folders) listed.push_back(subfolder.get());
      }
    }
  }
  work_ready_.notify_all();
}

void WalkAhead::stop() {
  TaskQueue unwanted;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    unwanted.swap(queue_);
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void WalkAhead::run(Task& task, std::span<char> buffer) {
  if (task.part == kListing) {
    list(task, buffer);
    return;
  }
  read_part(*task.folder, task.part, task.open->get());
  place_subfolders(*task.folder, task.part, task.open, {});
}

void WalkAhead::list(Task& task, std::span<char> buffer) {
  Folder& folder = *task.folder;
  const std::shared_ptr<const OpenFolder> base = std::move(folder.base);
  UniqueFd fd;
  // A folder is not left out for want of a descriptor while the walk may still close one:
  // it waits until one is closed, by this walk's own threads or by others.
  if (const int error = open_listed(folder, base.get(), fd)) {
    folder.error = os_error_text(error);
    return;
  }
  if (const int error = read_names(fd.get(), buffer, stopping_, folder.names, folder.entry_count)) {
    folder.error = os_error_text(error);
  }
  if (folder.entry_count == 0) return;

  folder.parts.resize((folder.entry_count + kPartEntries - 1) / kPartEntries);
  const char* name = folder.names.data();
  for (std::size_t index = 0; index < folder.entry_count; ++index) {
    if (index % kPartEntries == 0) {
      Part& part = folder.parts[index / kPartEntries];
      part.first = index;
      part.count = std::min(kPartEntries, folder.entry_count - index);
      part.name_offset = static_cast<std::size_t>(name - folder.names.data());
    }
    name += std::strlen(name) + 1;
  }
  read_part(folder, 0, fd.get());

  // Subfolders open below this folder while few folders are open; past that, below the
  // folder this one was opened below, by two or more names.
  const bool keep_open = base == nullptr || folder.parts.size() > 1 ||
                         (!folder.parts[0].folders.empty() && open_folders_ < most_open_folders());
  if (keep_open) {
    task.open = std::make_shared<const OpenFolder>(std::move(fd), open_folders_);
    place_subfolders(folder, 0, task.open, {});
  } else {
    place_subfolders(folder, 0, base, folder.relative);
  }
}

int WalkAhead::open_listed(Folder& folder, const OpenFolder* base, UniqueFd& fd) {
  bool waited = false;
  unsigned vain = 0;
  int error = 0;
  for (unsigned tries = 0;; ++tries) {
    const std::uint64_t before = waits_.releases();
    if (base == nullptr) {
      fd = UniqueFd(::open(folder.relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
      error = fd.valid() ? 0 : errno;
    } else {
      error = open_below(base->get(), folder.relative, fd);
    }
    if (error == 0 || !is_out_of_descriptors(error) || stopping_.load() ||
        (stop_requested_ && stop_requested_())) {
      break;
    }
    if (!waited) {
      waited = true;
      waits_.begin_wait();
    }
    if (waits_.in_vain(before, vain)) {
      folder.starved = true;
      break;
    }
    std::this_thread::sleep_for(descriptor_wait(tries));
  }
  if (waited) waits_.end_wait();
  return error;
}

void WalkAhead::read_part(Folder& folder, std::size_t index, int fd) {
  Part& part = folder.parts[index];
  part.records.reserve(part.count);
  const char* name = folder.names.data() + part.name_offset;
  for (std::size_t entry = 0; entry < part.count; ++entry) {
    if (stopping_.load(std::memory_order_relaxed)) return;
    const std::size_t length = std::strlen(name);
    EntryRecord record = read_entry(fd, name, folder.mount);
    record.name_offset = static_cast<std::size_t>(name - folder.names.data());
    record.name_length = static_cast<std::uint32_t>(length);
    if (record.error == 0 && record.type == EntryType::kDirectory &&
        folder.depth + 1 < max_depth_) {
      auto subfolder = std::make_shared<Folder>();
      subfolder->depth = folder.depth + 1;
      subfolder->index = part.first + entry;
      subfolder->mount = record.mount();
      part.folders.push_back(std::move(subfolder));
    }
    part.records.push_back(record);
    name += length + 1;
  }
}

void WalkAhead::place_subfolders(Folder& folder, std::size_t index,
                                 const std::shared_ptr<const OpenFolder>& base,
                                 std::string_view prefix) {
  Part& part = folder.parts[index];
  for (const auto& subfolder : part.folders) {
    const EntryRecord& record = part.records[subfolder->index - part.first];
    subfolder->base = base;
    subfolder->relative.reserve(prefix.size() + 1 + record.name_length);
    if (!prefix.empty()) {
      subfolder->relative.append(prefix);
      subfolder->relative.push_back('/');
    }
    subfolder->relative.append(folder.names, record.name_offset, record.name_length);
  }
}

void WalkAhead::publish(Node& node) {
  Task& task = node.mapped();
  Folder& folder = *task.folder;
  const bool wanted = !stopping_ && !(node.key() < passed_);
  OrderKey key = node.key();
  const std::size_t queued_before = queue_.size();
  if (task.part == kListing) {
    folder.listing = TaskState::kDone;
    if (!folder.parts.empty()) folder.parts[0].state = TaskState::kDone;
    if (wanted) {
      folder.charged = true;
      buffered_ += folder.entry_count;
      key.push_back(0);
      for (std::size_t index = 1; index < folder.parts.size(); ++index) {
        Part& part = folder.parts[index];
        key.back() = 2 * part.first;
        part.queued = queue_.emplace(key, Task{task.folder, index, task.open}).first;
      }
      if (!folder.parts.empty()) enqueue_subfolders(folder.parts[0], key);
    }
  } else {
    Part& part = folder.parts[task.part];
    part.state = TaskState::kDone;
    if (wanted) enqueue_subfolders(part, key);
  }
  if (walk_waits_) done_.notify_one();
  const std::size_t added = queue_.size() - queued_before;
  if (added == 1) {
    work_ready_.notify_one();
  } else if (added > 1) {
    work_ready_.notify_all();
  }
}

// `key` is the folder's key followed by one more element, which this overwrites.
void WalkAhead::enqueue_subfolders(Part& part, OrderKey& key) {
  for (const auto& subfolder : part.folders) {
    key.back() = 2 * subfolder->index + 1;
    subfolder->queued = queue_.emplace(key, Task{subfolder, kListing, nullptr}).first;
  }
}

bool WalkAhead::has_work() const {
  if (queue_.empty()) return false;
  return queue_.begin()->second.part != kListing || buffered_ < kReadAheadEntries;
}

void WalkAhead::work() {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kListingBufferBytes);
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || has_work(); });
    if (stopping_) return;
    Node node = queue_.extract(queue_.begin());
    waits_.begin_task();
    Task& task = node.mapped();
    (task.part == kListing ? task.folder->listing : task.folder->parts[task.part].state) =
        TaskState::kRunning;
    lock.unlock();
    run(task, {buffer.get(), kListingBufferBytes});
    lock.lock();
    publish(node);
    // Let go of the task's folder outside the lock, and only then count the task done.
    lock.unlock();
    node = Node();
    waits_.end_task();
    lock.lock();
  }
}

void WalkAhead::start_workers() {
  workers_started_ = true;
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned workers = cores > 1 ? std::min(kMaxWorkers, cores - 1) : 1;
  for (unsigned index = 0; index < workers; ++index) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the walk reads what no thread reads
    }
  }
}

}  // namespace pairloom::platform::walk
