// How many files the process may hold open. A scan holds folders and files open on many
// threads at once; a low soft limit (1,024 or less is common) must slow it down, never make
// it leave files out.
//
//   raise_open_file_limit();  // once, at start
//   if (is_out_of_descriptors(errno)) { /* wait for one, then try again */ }
#pragma once

#include <chrono>
#include <cstddef>

namespace pairloom::platform {

// Raises the soft limit on open files to the hard limit, as common tools do at start. A
// failure leaves the limit as it was.
void raise_open_file_limit();

// The soft limit in force now; a very large number where there is none.
std::size_t open_file_limit();

// Whether an errno value says that the process or the system has no descriptor to spare:
// nothing is wrong with the file, and it opens once another is closed.
bool is_out_of_descriptors(int error);

// How long to wait before the next try after `tries` failed ones: short at first, never
// more than a twentieth of a second, so that a freed descriptor is taken soon.
std::chrono::milliseconds descriptor_wait(unsigned tries);

// How many waits a caller that has no stop of its own makes before it gives up and reports
// the want of descriptors: about ten seconds.
inline constexpr unsigned kMostDescriptorWaits = 200;

}  // namespace pairloom::platform
