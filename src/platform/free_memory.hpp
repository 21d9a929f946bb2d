// Handing memory that the program freed back to the system. The allocator keeps freed
// memory for the next allocation; after one large request that would leave the process as
// large as the request made it for the rest of its life.
#pragma once

namespace pairloom::platform {

void return_free_memory();

}  // namespace pairloom::platform
