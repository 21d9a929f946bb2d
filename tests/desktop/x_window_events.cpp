// Records what happens to the top-level windows of the X display, as it happens, one line
// per event with the time it arrived (milliseconds since the recorder started):
//   <ms> ready
//   <ms> created <window>
//   <ms> mapped <window> <width>x<height> <title>
//   <ms> unmapped <window>
//   <ms> destroyed <window>
//
//   pairloom-test-xevents TIMEOUT_MS
//
// The desktop tests judge a program by these times rather than by when their own checks
// happen to run, which on a busy machine can be seconds late. The recorder waits in the
// kernel for the next event, so it reads each one within a scheduling delay of its arrival.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "x_display.hpp"

namespace {

using pairloom::desktop_test::DisplayCloser;
using pairloom::desktop_test::title_of;

// A window may be gone by the time its title is asked for.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pairloom-test-xevents TIMEOUT_MS\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(std::atol(argv[1]));
  const auto since_start = [start] {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
  };

  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_error);
  XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
  XSync(display.get(), False);
  std::printf("%lld ready\n", since_start());
  std::fflush(stdout);

  pollfd descriptor{ConnectionNumber(display.get()), POLLIN, 0};
  for (;;) {
    while (XPending(display.get()) > 0) {
      XEvent event;
      XNextEvent(display.get(), &event);
      const long long at = since_start();
      switch (event.type) {
        case CreateNotify:
          std::printf("%lld created %lx\n", at, event.xcreatewindow.window);
          break;
        case MapNotify: {
          const Window window = event.xmap.window;
          XWindowAttributes attributes{};
          XGetWindowAttributes(display.get(), window, &attributes);
          std::printf("%lld mapped %lx %dx%d %s\n", at, window, attributes.width, attributes.height,
                      title_of(display.get(), window).c_str());
          break;
        }
        case UnmapNotify:
          std::printf("%lld unmapped %lx\n", at, event.xunmap.window);
          break;
        case DestroyNotify:
          std::printf("%lld destroyed %lx\n", at, event.xdestroywindow.window);
          break;
        default:
          break;
      }
      std::fflush(stdout);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    ::poll(&descriptor, 1, static_cast<int>(left.count()));
  }
}
