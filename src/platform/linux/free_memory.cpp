#include "platform/free_memory.hpp"

#include <malloc.h>

namespace pairloom::platform {

void return_free_memory() {
  // Every arena, and the free pages inside them, not only the top of the main heap.
  ::malloc_trim(0);
}

void keep_free_memory_returnable() {
  // Setting the threshold at all also stops the allocator from moving it.
  constexpr int kKeptAtTop = 1 << 20;
  ::mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
}

}  // namespace pairloom::platform
