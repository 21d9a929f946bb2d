// Lists the top-level windows of the X display, one line each:
//   <mapped|unmapped|unviewable> <width>x<height>+<x>+<y> <title>
// The desktop tests read it to see which windows of the program are on the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::string title_of(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return {};
}

}  // namespace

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
