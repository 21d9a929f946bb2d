// Watches what a window of the X display really shows, frame by frame, from outside the
// program. Every time the window's contents change (X damage) the window is read back and
// one line is printed:
//   <wall clock ns> <hash of the pixels> <share of black pixels, 0..1>
//
//   pairloom-test-xframes watch WINDOW_ID QUIET_MS TIMEOUT_MS
//       prints a line per change from now on; ends once nothing changed for QUIET_MS.
//   pairloom-test-xframes change WINDOW_ID QUIET_MS TIMEOUT_MS [X,Y,W,H]
//       the same, but the quiet time counts only from the first change; with a rectangle,
//       only that part of the window is read (what a press changes, not the button itself).
//       With a colour RRGGBB after the rectangle, each line ends with a fourth field: the
//       share of the area's pixels of exactly that colour (tells one overlay from another).
//   pairloom-test-xframes first TITLE QUIET_MS TIMEOUT_MS
//       waits for a top-level window with that title to be mapped, prints "mapped <ns>",
//       then reads the window back as often as it can (not only on damage, since a frame
//       the program never drew is what this looks for) until nothing changed for QUIET_MS.
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "x_display.hpp"

namespace {

using pairloom::desktop_test::DisplayCloser;
using pairloom::desktop_test::title_of;

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool x_failed = false;
int remember_error(Display*, XErrorEvent*) {
  x_failed = true;
  return 0;
}

struct Frame {
  std::uint64_t hash = 0;
  double black = 0;
  double colour = 0;
};

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;  // 0: the whole window
  int height = 0;
};

// Reads the window back; nothing when it is gone or not viewable.
std::optional<Frame> read_frame(Display* display, Window window, const Area& area,
                                std::optional<unsigned long> colour) {
  XWindowAttributes attributes;
  x_failed = false;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || x_failed ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  const bool whole = area.width <= 0 || area.height <= 0;
  std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(
      display, window, whole ? 0 : area.x, whole ? 0 : area.y,
      static_cast<unsigned>(whole ? attributes.width : area.width),
      static_cast<unsigned>(whole ? attributes.height : area.height), AllPlanes, ZPixmap));
  XSync(display, False);
  if (!image || x_failed) return std::nullopt;
  Frame frame;
  std::uint64_t hash = 1469598103934665603ull;
  long black = 0;
  long coloured = 0;
  const bool packed = image->bits_per_pixel == 32;
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = (packed ? row[x] : XGetPixel(image.get(), x, y)) & 0xffffffu;
      if (pixel == 0) ++black;
      if (colour && pixel == *colour) ++coloured;
      hash = (hash ^ pixel) * 1099511628211ull;
    }
  }
  frame.hash = hash;
  const double pixels = static_cast<double>(image->width) * image->height;
  frame.black = static_cast<double>(black) / pixels;
  frame.colour = colour ? static_cast<double>(coloured) / pixels : -1;
  return frame;
}

// The mapped top-level window with that title, if there is one now.
Window find_mapped(Display* display, const std::string& title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return 0;
  }
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    x_failed = false;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || x_failed) continue;
    if (attributes.map_state == IsViewable && title_of(display, children[i]) == title) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

void print_frame(const Frame& frame) {
  std::printf("%lld %016llx %.4f", static_cast<long long>(now_ns()),
              static_cast<unsigned long long>(frame.hash), frame.black);
  if (frame.colour >= 0) std::printf(" %.4f", frame.colour);
  std::printf("\n");
  std::fflush(stdout);
}

// Waits up to `ms` for an X event; drains what came.
void wait_events(Display* display, int ms) {
  if (XPending(display) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, ms);
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

// Prints each new frame until nothing changed for `quiet_ms` or `timeout_ms` passed.
// `eager` reads the window back continually; otherwise only when damage is reported.
int follow(Display* display, Window window, int quiet_ms, int timeout_ms, bool eager,
           bool await_change, const Area& area = {},
           std::optional<unsigned long> colour = std::nullopt) {
  int damage_base = 0;
  int error_base = 0;
  if (XDamageQueryExtension(display, &damage_base, &error_base) == 0) {
    std::fprintf(stderr, "the display has no DAMAGE extension\n");
    return 2;
  }
  const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  const std::int64_t start = now_ns();
  std::int64_t last_change = start;
  std::optional<std::uint64_t> last;
  bool changed = !await_change;
  while (true) {
    XDamageSubtract(display, damage, None, None);
    if (const auto frame = read_frame(display, window, area, colour);
        frame && frame->hash != last) {
      changed = changed || last.has_value();
      last = frame->hash;
      last_change = now_ns();
      print_frame(*frame);
    }
    const std::int64_t now = now_ns();
    if (changed && now - last_change > std::int64_t{quiet_ms} * 1000000) return 0;
    if (now - start > std::int64_t{timeout_ms} * 1000000) return 1;
    wait_events(display, eager ? 0 : 50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    std::fprintf(stderr,
                 "usage: %s watch|change WINDOW_ID|first TITLE QUIET_MS TIMEOUT_MS "
                 "[X,Y,W,H [RRGGBB]]\n",
                 argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const int quiet_ms = std::atoi(argv[3]);
  const int timeout_ms = std::atoi(argv[4]);
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(remember_error);
  if (mode == "watch" || mode == "change") {
    const Window window = std::strtoul(argv[2], nullptr, 0);
    Area area;
    if (argc >= 6 &&
        std::sscanf(argv[5], "%d,%d,%d,%d", &area.x, &area.y, &area.width, &area.height) != 4) {
      std::fprintf(stderr, "a rectangle is X,Y,W,H\n");
      return 2;
    }
    std::optional<unsigned long> colour;
    if (argc == 7) colour = std::strtoul(argv[6], nullptr, 16);
    return follow(display.get(), window, quiet_ms, timeout_ms, false, mode == "change", area,
                  colour);
  }
  if (mode == "first") {
    const std::int64_t start = now_ns();
    XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
    Window window = find_mapped(display.get(), argv[2]);
    while (window == 0) {
      if (now_ns() - start > std::int64_t{timeout_ms} * 1000000) return 1;
      XEvent event;
      if (XPending(display.get()) == 0) {
        pollfd fd{ConnectionNumber(display.get()), POLLIN, 0};
        poll(&fd, 1, 100);
        continue;
      }
      XNextEvent(display.get(), &event);
      if (event.type == MapNotify && title_of(display.get(), event.xmap.window) == argv[2]) {
        window = event.xmap.window;
      }
    }
    std::printf("mapped %lld\n", static_cast<long long>(now_ns()));
    return follow(display.get(), window, quiet_ms, timeout_ms, true, false);
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
