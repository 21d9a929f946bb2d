// ReadBuffer: a worker's buffer for file reads, starting on a page boundary. The system
// copies file data several times faster into a destination aligned to the cache line than
// into one a few bytes past it, where a plain heap block of this size begins.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>

namespace pairloom::engine {

class ReadBuffer {
 public:
  static constexpr std::size_t kAlignment = 4096;

  // Throws std::bad_alloc when there is no room.
  explicit ReadBuffer(std::size_t bytes)
      : data_(static_cast<std::byte*>(::operator new(bytes, std::align_val_t(kAlignment)))),
        size_(bytes) {}

  std::span<std::byte> span() const { return {data_.get(), size_}; }

 private:
  struct Release {
    void operator()(std::byte* data) const {
      ::operator delete(data, std::align_val_t(kAlignment));
    }
  };
  std::unique_ptr<std::byte, Release> data_;
  std::size_t size_;
};

}  // namespace pairloom::engine
