// Work for the GTK main loop from any thread: every window and web-view call runs there.
#pragma once

#include <functional>

namespace pairloom::shell::gtk {

// Runs the function on the main loop's thread, after the work posted before it. The function
// is owned by the loop until it has run, and freed even if the loop ends first.
void post_to_ui(std::function<void()> work);

}  // namespace pairloom::shell::gtk
