// How a window learns that its page has painted: a script in every page reports, once the
// page has loaded and its pictures are decoded, the second frame drawn after that.
#pragma once

#include <string>

namespace pairloom::shell::gtk {

// The web view's message handler that the script posts to.
inline constexpr const char* kFirstFrameHandlerName = "pairloomFirstFrame";

// Runs at document start.
std::string first_frame_script();

}  // namespace pairloom::shell::gtk
