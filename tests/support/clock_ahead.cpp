// Preloaded into a program under test: the wall clock reads PAIRLOOM_TEST_CLOCK_AHEAD
// seconds ahead. A file's status-change time cannot be set back, so a test that needs
// files past an age sets the program's clock ahead instead.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockRead = int (*)(clockid_t, struct timespec*);

long long seconds_ahead() {
  const char* text = std::getenv("PAIRLOOM_TEST_CLOCK_AHEAD");
  return text == nullptr ? 0 : std::strtoll(text, nullptr, 10);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock,
                                                                    struct timespec* now) {
  static const auto real = reinterpret_cast<ClockRead>(::dlsym(RTLD_NEXT, "clock_gettime"));
  static const long long ahead = seconds_ahead();
  const int result = real(clock, now);
  if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    now->tv_sec += ahead;
  }
  return result;
}
