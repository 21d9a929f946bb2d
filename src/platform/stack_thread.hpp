// A thread with a stack of a chosen size, started and joined at once, for work that needs
// more stack than the main thread has.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/result.hpp"

namespace pairloom {

// Runs the body on a new thread with the given stack size and name and waits for it to end.
// Fails with the system's error when the thread cannot be created.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                      std::function<void()> body);

}  // namespace pairloom
