#include "platform/free_memory.hpp"

#include <malloc.h>

namespace pairloom::platform {

void return_free_memory() {
  // Every arena, and the free pages inside them, not only the top of the main heap.
  ::malloc_trim(0);
}

}  // namespace pairloom::platform
