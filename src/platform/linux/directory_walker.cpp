#include "platform/directory_walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <span>
#include <vector>

#include "platform/linux/unique_fd.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

// Deep trees keep one descriptor per level open; beyond this many, the outermost levels
// give theirs up and their entries are reached by full path instead.
constexpr std::size_t kMaxOpenFolders = 64;

constexpr std::size_t kListingBufferBytes = 64 * 1024;

EntryType type_of(const struct stat& info, dev_t parent_device) {
  if (S_ISREG(info.st_mode)) return EntryType::kFile;
  if (S_ISLNK(info.st_mode)) return EntryType::kLink;
  if (S_ISDIR(info.st_mode)) {
    // A mount point is a way into another file system, like a link: never entered.
    return info.st_dev == parent_device ? EntryType::kDirectory : EntryType::kLink;
  }
  return EntryType::kOther;
}

WalkEntry make_entry(std::string path, const struct stat& info, EntryType type, std::size_t depth) {
  WalkEntry entry;
  entry.path = std::move(path);
  entry.type = type;
  entry.length = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  entry.modified_seconds = info.st_mtim.tv_sec;
  entry.modified_nanoseconds = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
  entry.depth = depth;
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
  return entry;
}

// Joins like a path join: no second separator after one the parent already ends with.
std::string join(const std::string& parent, std::string_view name) {
  std::string path;
  path.reserve(parent.size() + 1 + name.size());
  path += parent;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// Reads every name of an open folder but "." and "..", each followed by a NUL, through
// `buffer`. On failure, what was read so far stays in `names`.
Result<void> read_names(int fd, std::span<char> buffer, std::string& names) {
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += record->d_reclen;
      const std::string_view name(record->d_name);
      if (name == "." || name == "..") continue;
      names.append(name);
      names.push_back('\0');
    }
  }
}

}  // namespace

class DirectoryWalker::Impl {
 public:
  Impl(std::string root, std::size_t max_depth) : root_(std::move(root)), max_depth_(max_depth) {}

  std::optional<WalkItem> next() {
    if (!started_) {
      started_ = true;
      return start();
    }
    if (pending_.has_value()) {
      Pending folder = std::move(*pending_);
      pending_.reset();
      if (auto error = enter(std::move(folder))) return error;
    }
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.cursor >= frame.names.size()) {
        if (frame.fd.valid()) --open_folders_;
        stack_.pop_back();
        continue;
      }
      const char* name = frame.names.data() + frame.cursor;
      const std::size_t name_length = std::char_traits<char>::length(name);
      frame.cursor += name_length + 1;
      return visit(frame, std::string_view(name, name_length));
    }
    return std::nullopt;
  }

  void skip_current_dir() { pending_.reset(); }

 private:
  struct Frame {
    std::string path;
    UniqueFd fd;  // closed for the outermost levels of a very deep walk
    dev_t device = 0;
    std::size_t depth = 0;
    std::string names;
    std::size_t cursor = 0;
  };

  // A folder just yielded, entered on the next call unless the caller skips it.
  struct Pending {
    std::string path;
    std::size_t name_offset = 0;  // where its own name begins in `path`
    dev_t device = 0;
    std::size_t depth = 0;
  };

  std::optional<WalkItem> start() {
    struct stat info {};
    if (::lstat(root_.c_str(), &info) != 0) {
      return WalkError{root_, last_os_error_text(), 0};
    }
    EntryType type = type_of(info, info.st_dev);
    if (type == EntryType::kLink) {
      // A root that is a link to a folder is listed: take the folder's own metadata.
      struct stat target {};
      if (::stat(root_.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        info = target;
        type = EntryType::kDirectory;
      }
    }
    if (type == EntryType::kDirectory && max_depth_ > 0) {
      pending_ = Pending{root_, 0, info.st_dev, 0};
    }
    return make_entry(root_, info, type, 0);
  }

  // Opens and lists a folder; an error item when that fails.
  std::optional<WalkItem> enter(Pending folder) {
    Frame frame;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    if (folder.depth == 0) {
      // The root is opened through a link it may be.
      frame.fd = UniqueFd(::open(folder.path.c_str(), flags));
    } else {
      const Frame& parent = stack_.back();
      const char* name =
          parent.fd.valid() ? folder.path.c_str() + folder.name_offset : folder.path.c_str();
      frame.fd = UniqueFd(
          ::openat(parent.fd.valid() ? parent.fd.get() : AT_FDCWD, name, flags | O_NOFOLLOW));
    }
    if (!frame.fd.valid()) {
      return WalkError{std::move(folder.path), last_os_error_text(), folder.depth};
    }
    frame.path = std::move(folder.path);
    frame.device = folder.device;
    frame.depth = folder.depth;
    auto listed = read_names(frame.fd.get(), listing_buffer_, frame.names);
    std::optional<WalkItem> error;
    if (!listed) error = WalkError{frame.path, listed.error(), frame.depth};
    if (frame.names.empty()) return error;

    ++open_folders_;
    if (open_folders_ > kMaxOpenFolders) release_outermost_descriptor();
    stack_.push_back(std::move(frame));
    return error;
  }

  void release_outermost_descriptor() {
    for (Frame& frame : stack_) {
      if (frame.fd.valid()) {
        frame.fd.reset();
        --open_folders_;
        return;
      }
    }
  }

  // `name` ends with a NUL inside the frame's name list.
  WalkItem visit(const Frame& frame, std::string_view name) {
    std::string path = join(frame.path, name);
    const std::size_t depth = frame.depth + 1;
    struct stat info {};
    const int status = frame.fd.valid()
                           ? ::fstatat(frame.fd.get(), name.data(), &info, AT_SYMLINK_NOFOLLOW)
                           : ::fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    if (status != 0) return WalkError{std::move(path), last_os_error_text(), depth};
    const EntryType type = type_of(info, frame.device);
    if (type == EntryType::kDirectory && depth < max_depth_) {
      pending_ = Pending{path, path.size() - name.size(), info.st_dev, depth};
    }
    return make_entry(std::move(path), info, type, depth);
  }

  std::string root_;
  std::size_t max_depth_;
  bool started_ = false;
  std::optional<Pending> pending_;
  std::vector<Frame> stack_;
  std::size_t open_folders_ = 0;
  // Raw listing records, reused for every folder.
  std::unique_ptr<char[]> listing_storage_ =
      std::make_unique_for_overwrite<char[]>(kListingBufferBytes);
  std::span<char> listing_buffer_{listing_storage_.get(), kListingBufferBytes};
};

DirectoryWalker::DirectoryWalker(std::string root, std::size_t max_depth)
    : impl_(std::make_unique<Impl>(std::move(root), max_depth)) {}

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
