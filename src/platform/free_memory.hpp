// Handing memory that the program freed back to the system. The allocator keeps freed
// memory for the next allocation; after one large request that would leave the process as
// large as the request made it for the rest of its life.
#pragma once

namespace pairloom::platform {

void return_free_memory();

// Called once at start: the allocator otherwise raises the size it keeps at the top of a
// heap each time a large block is freed, so a trim after a large request keeps tens of
// megabytes for good.
void keep_free_memory_returnable();

}  // namespace pairloom::platform
