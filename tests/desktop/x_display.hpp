// What the desktop test tools share: the display connection and a window's title.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace pairloom::desktop_test {

// Deleter that lets a unique_ptr own the connection and close it with XCloseDisplay when the
// holder goes out of scope.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Tries the UTF-8 _NET_WM_NAME property first, asking for up to 1024 32-bit units, then falls back
// to XFetchName; an empty string means neither could be read, and each Xlib buffer is released
// with XFree.
inline std::string title_of(Display* display, Window window) {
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

}  // namespace pairloom::desktop_test
