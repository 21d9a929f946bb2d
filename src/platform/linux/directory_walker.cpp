#include "platform/directory_walker.hpp"

#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/linux/walk_ahead.hpp"
#include "platform/linux/walk_listing.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

WalkEntry make_entry(std::string path, const walk::EntryRecord& record, std::size_t depth) {
  WalkEntry entry;
  entry.path = std::move(path);
  entry.type = record.type;
  entry.length = record.length;
  entry.modified_seconds = record.modified_seconds;
  entry.modified_nanoseconds = record.modified_nanoseconds;
  entry.depth = depth;
  entry.device = record.device;
  entry.inode = record.inode;
  entry.links = record.links;
  return entry;
}

// Joins like a path join: no second separator after one the parent already ends with.
void append_name(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

struct FolderIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& folder) const {
    return std::hash<std::uint64_t>()(folder.inode * 31 + folder.device);
  }
};

}  // namespace

// Hands on what WalkAhead reads, in the order of a depth-first walk. The walk's place is kept
// as the path of the folder being handed on and the key of its listing.
class DirectoryWalker::Impl {
 public:
  Impl(std::string root, std::size_t max_depth, std::function<bool()> stop)
      : root_(std::move(root)), max_depth_(max_depth), ahead_(max_depth, std::move(stop)) {}
  ~Impl() { ahead_.stop(); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  std::optional<WalkItem> next() {
    if (!started_) {
      started_ = true;
      return start();
    }
    if (pending_.folder != nullptr) {
      if (auto error = enter()) return error;
    }
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      walk::Folder& folder = *frame.folder;
      if (frame.entry == folder.entry_count) {
        leave();
        continue;
      }
      return visit(frame);
    }
    return std::nullopt;
  }

  void skip_current_dir() {
    if (pending_.folder == nullptr) return;
    walk::OrderKey first = key_;
    walk::OrderKey end = key_;
    if (stack_.empty()) {
      end.push_back(std::numeric_limits<std::uint64_t>::max());  // the root: all of it
    } else {
      first.push_back(2 * pending_.folder->index + 1);
      end.push_back(2 * pending_.folder->index + 2);
    }
    ahead_.abandon(*pending_.folder, first, end);
    pending_ = {};
  }

 private:
  struct Frame {
    std::shared_ptr<walk::Folder> folder;
    std::size_t entry = 0;      // the next entry to hand on
    std::size_t subfolder = 0;  // the next of its part's subfolders
    std::size_t parent_path_length = 0;
  };

  // A folder just yielded, entered on the next call unless the caller skips it.
  struct Pending {
    std::shared_ptr<walk::Folder> folder;
    std::string_view name;  // in the listing of the folder on top of the stack
  };

  std::optional<WalkItem> start() {
    const walk::EntryRecord root = walk::read_root(root_);
    if (root.error != 0) return WalkError{root_, os_error_text(root.error), 0};
    WalkEntry entry = make_entry(root_, root, 0);
    if (entry.is_directory() && max_depth_ > 0) {
      entered_.insert({root.device, root.inode});
      pending_.folder = ahead_.start(root_, root.mount());
    }
    return entry;
  }

  // Opens the pending folder; an error item when it cannot be listed whole.
  std::optional<WalkItem> enter() {
    Frame frame{std::move(pending_.folder)};
    frame.parent_path_length = path_.size();
    if (stack_.empty()) {
      path_ = root_;
    } else {
      append_name(path_, pending_.name);
      key_.push_back(2 * frame.folder->index + 1);
    }
    pending_ = {};
    ahead_.await_listing(*frame.folder);
    const walk::Folder& folder = *frame.folder;
    stack_.push_back(std::move(frame));
    if (folder.error.empty()) return std::nullopt;
    return WalkError{path_, folder.error, folder.depth, folder.starved};
  }

  void leave() {
    Frame& frame = stack_.back();
    if (frame.entry > 0) ahead_.release_part(*frame.folder, (frame.entry - 1) / walk::kPartEntries);
    path_.resize(frame.parent_path_length);
    stack_.pop_back();
    if (!stack_.empty()) key_.pop_back();
  }

  WalkItem visit(Frame& frame) {
    walk::Folder& folder = *frame.folder;
    const std::size_t part_index = frame.entry / walk::kPartEntries;
    if (frame.entry % walk::kPartEntries == 0 && part_index > 0) {
      ahead_.release_part(folder, part_index - 1);
      ahead_.await_part(folder, part_index);
      frame.subfolder = 0;
    }
    walk::Part& part = folder.parts[part_index];
    const walk::EntryRecord& record = part.records[frame.entry - part.first];
    ++frame.entry;
    const std::string_view name(folder.names.data() + record.name_offset, record.name_length);
    std::string path;
    path.reserve(path_.size() + 1 + name.size());
    path = path_;
    append_name(path, name);
    const std::size_t depth = folder.depth + 1;
    if (record.error != 0) return WalkError{std::move(path), os_error_text(record.error), depth};

    WalkEntry entry = make_entry(std::move(path), record, depth);
    if (entry.is_directory() && depth < max_depth_) {
      std::shared_ptr<walk::Folder> subfolder = std::move(part.folders[frame.subfolder++]);
      pending_ = {std::move(subfolder), name};
      // A folder already entered under another path is reached through a mount point that
      // escaped its test: like a link, it is not entered again.
      if (!entered_.insert({record.device, record.inode}).second) {
        skip_current_dir();
        entry.type = EntryType::kLink;
      }
    }
    return entry;
  }

  std::string root_;
  std::size_t max_depth_;
  // Before the folders, which must not outlive it.
  walk::WalkAhead ahead_;
  bool started_ = false;
  Pending pending_;
  std::vector<Frame> stack_;
  std::string path_;    // the folder on top of the stack
  walk::OrderKey key_;  // its listing's key
  std::unordered_set<FolderIdentity, FolderIdentityHash> entered_;
};

DirectoryWalker::DirectoryWalker(std::string root, std::size_t max_depth,
                                 std::function<bool()> stop)
    : impl_(std::make_unique<Impl>(std::move(root), max_depth, std::move(stop))) {}

DirectoryWalker::~DirectoryWalker() = default;
DirectoryWalker::DirectoryWalker(DirectoryWalker&&) noexcept = default;
DirectoryWalker& DirectoryWalker::operator=(DirectoryWalker&&) noexcept = default;

std::optional<WalkItem> DirectoryWalker::next() {
  return impl_->next();
}

void DirectoryWalker::skip_current_dir() {
  impl_->skip_current_dir();
}

}  // namespace pairloom::platform
