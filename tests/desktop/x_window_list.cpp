// Lists the top-level windows of the X display, one line each:
//   <mapped|unmapped|unviewable> <width>x<height>+<x>+<y> <title>
// The desktop tests read it to see which windows of the program are on the screen.
#include <cstdio>
#include <memory>
#include <string>

#include "x_display.hpp"

using pairloom::desktop_test::DisplayCloser;
using pairloom::desktop_test::title_of;

int main() {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                 &count) == 0) {
    return 1;
  }
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display.get(), children[i], &attributes) == 0) continue;
    const char* state = attributes.map_state == IsViewable     ? "mapped"
                        : attributes.map_state == IsUnviewable ? "unviewable"
                                                               : "unmapped";
    std::printf("%s %dx%d+%d+%d %s\n", state, attributes.width, attributes.height, attributes.x,
                attributes.y, title_of(display.get(), children[i]).c_str());
  }
  if (children != nullptr) XFree(children);
  return 0;
}
