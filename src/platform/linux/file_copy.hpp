// Copying an open file into a new file of a folder, for moves between file systems.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "platform/file_operations.hpp"

namespace pairloom::platform {

// Writes all of `size` bytes, resuming after short writes and interruptions; 0 or errno.
int write_all(int fd, const char* data, std::size_t size);

// Copies the content, permissions and last-write time of the open file `source` (described
// by `info`) into the new file `name` of the open folder `folder`, failing with name_taken
// when the name exists. The copy is flushed to the storage before success is reported; on
// failure nothing of it is left behind.
FileOutcome copy_into_new_file(int source, const struct stat& info, int folder, const char* name);

}  // namespace pairloom::platform
