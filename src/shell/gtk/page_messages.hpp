// What the shell writes into the pages: the channel injected before any page script, the
// opener's link-click script, and the channel's messages as the web view takes them.
#pragma once

#include <string>
#include <string_view>

#include "shell/page_framing.hpp"

namespace pairloom::shell::gtk {

// The name of the web view's message handler behind window.__PAIRLOOM_IPC__.send.
inline constexpr const char* kMessageHandlerName = "pairloom";

// Defines window.__PAIRLOOM_IPC__ = {send, receive}; runs at document start.
std::string channel_script();

// Sends primary clicks on web, mail and phone links that target "_blank" (or are made with
// Ctrl or Shift) to the opener instead of the page. Runs at document start.
std::string link_click_script();

// The body of a function of one argument, `text`, that hands the message text to the page's
// receive function, if it has one. The text goes in as an argument rather than as a literal
// in a script: an answer can be megabytes long, and the page would first parse it as script.
std::string receive_function_body();

// The argument for receive_function_body: the message as text, invalid UTF-8 made valid. A
// valid message is moved, not copied: an answer can be megabytes long.
std::string receive_argument(std::string message);

}  // namespace pairloom::shell::gtk
