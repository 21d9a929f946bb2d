/*
 * Checks the splash hand-off against a fake application whose windows only record their requests
 * in a shared journal. The requests do not run during setup: they run as tasks on the
 * application's executor, so each test joins those tasks before it reads the journal. The hand-off
 * needs both windows, and with only one of them it requests nothing at all.
 */
#include "lib/splash_handoff.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pairloom {
namespace {

// Records the window requests in the order they arrive.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> requests;
  void add(std::string request) {
    std::lock_guard lock(mutex);
    requests.push_back(std::move(request));
  }
};

// Every request goes into the journal before it can fail, so a window marked gone still shows in
// the order of requests even though each of its requests returns a failure.
class FakeWindow final : public shell::Window {
 public:
  FakeWindow(std::string label, Journal& journal, bool gone)
      : label_(std::move(label)), journal_(journal), gone_(gone) {}
  const std::string& label() const override { return label_; }
  Result<void> show() override { return request("show"); }
  Result<void> set_focus() override { return request("focus"); }
  Result<void> close() override { return request("close"); }

 private:
  Result<void> request(const char* what) {
    journal_.add(std::string(what) + " " + label_);
    if (gone_) return Failure{"gone"};
    return {};
  }
  std::string label_;
  Journal& journal_;
  bool gone_;
};

class FakeApplication final : public shell::Application {
 public:
  FakeApplication() : Application(1) {}
  Result<void> emit(std::string_view, std::string_view) override { return {}; }
  std::shared_ptr<shell::Window> get_window(std::string_view label) override {
    const auto found = windows.find(std::string(label));
    return found != windows.end() ? found->second : nullptr;
  }
  std::map<std::string, std::shared_ptr<shell::Window>> windows;
  Journal journal;
};

TEST(SplashHandoff, NothingHappensWithoutEitherWindow) {
  for (const char* present : {kMainWindowLabel, kSplashWindowLabel}) {
    FakeApplication app;
    app.windows[present] = std::make_shared<FakeWindow>(present, app.journal, false);
    EXPECT_TRUE(setup_splash_handoff(app).ok());
    // Joining waits for every task the setup spawned, so an empty journal here means no request
    // was queued at all, and not just that one had yet to run.
    app.tasks().join();
    EXPECT_TRUE(app.journal.requests.empty()) << present;
  }
}

TEST(SplashHandoff, ShowsAndFocusesMainThenClosesTheSplashAfterFourSeconds) {
  FakeApplication app;
  // The main window's show fails (say, the loop is ending): the other requests still go.
  app.windows[kMainWindowLabel] = std::make_shared<FakeWindow>(kMainWindowLabel, app.journal, true);
  app.windows[kSplashWindowLabel] =
      std::make_shared<FakeWindow>(kSplashWindowLabel, app.journal, false);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(setup_splash_handoff(app).ok());
  EXPECT_TRUE(app.journal.requests.empty());
  app.tasks().join();
  // The clock starts before setup, so the four seconds count from the call and not from the join.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(app.journal.requests,
            (std::vector<std::string>{"show main", "focus main", "close splashscreen"}));
}

}  // namespace
}  // namespace pairloom
