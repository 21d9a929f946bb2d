#include "shell/page_router.hpp"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "config/page_permissions.hpp"
#include "shell/headless_application.hpp"

namespace pairloom::shell {
namespace {

// A backend that notes, in order, what the router asked of it.
class RecordingBackend final : public PageBackend {
 public:
  // Answers and events are both recorded as "label <- message", so their relative order is
  // checked.
  void send(const std::string& window_label, std::string message) override {
    note(window_label + " <- " + message);
  }
  // Windows missing from contexts are local; the fixture marks only "remote" as remote.
  config::ExecutionContext page_context(const std::string& window_label) override {
    const auto found = contexts.find(window_label);
    return found != contexts.end() ? found->second : config::ExecutionContext::local;
  }
  void window_operation(const std::string& window_label, WindowOperation operation) override {
    // Recorded as the enum's integer; the cases expect 0 for window.minimize and 3 for
    // window.close.
    note(window_label + " window " + std::to_string(static_cast<int>(operation)));
  }
  bool open_dialog(const std::string& window_label, const nlohmann::json& args,
                   Responder& responder) override {
    note(window_label + " dialog " + args.dump());
    // Every dialog answers the JSON string "/picked".
    responder.resolve(R"("/picked")");
    return true;
  }
  bool reveal_item(const std::string& window_label, const std::filesystem::path& path,
                   Responder& responder) override {
    note(window_label + " reveal " + path.string());
    responder.resolve("null");
    return true;
  }
  bool open_url(const std::string& window_label, const std::string& url,
                Responder& responder) override {
    note(window_label + " open " + url);
    responder.resolve("null");
    return true;
  }
  // A refused message without an id cannot be answered, so the router reports it here instead; the
  // MalformedWithoutId case expects this.
  void unanswered_refusal(std::string_view error) override {
    note("refused " + std::string(error));
  }

  // Returns the log and clears it under the mutex, since ping notes from a task thread.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }

  std::map<std::string, config::ExecutionContext> contexts;

 private:
  void note(std::string line) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> log_;
};

// The program's permission table and a stand-in for the dispatcher that knows one command.
class PageRouterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so router_ comes last. app_'s callback calls
  // router_.emit through this, so it must not fire before the constructor finishes. The name and
  // version given here are what app.name and app.version answer.
  PageRouterTest()
      : backend_(std::make_shared<RecordingBackend>()),
        app_(std::make_shared<HeadlessApplication>(
            1, [this](std::string_view event,
                      std::string_view payload) { router_.emit(event, payload); })),
        permissions_(config::make_page_permissions()),
        router_(backend_, app_, permissions_, {"Loom", "1.2.3", "org.example.loom"},
                [this](Invocation& invocation) { return dispatch(invocation); }) {
    // Pages in the window labelled "remote" count as outside the app.
    backend_->contexts["remote"] = config::ExecutionContext::remote;
  }

  // Returning false makes the router answer "Command X not found", as in the UnknownCommand case.
  bool dispatch(Invocation& invocation) {
    if (invocation.command == "echo") {
      // echo answers its body, which the router passes as parsed JSON.
      invocation.responder.resolve(std::get<nlohmann::json>(invocation.body).dump());
      return true;
    }
    if (invocation.command == "who") {
      invocation.responder.resolve('"' + invocation.window_label + '"');
      return true;
    }
    if (invocation.command == "ping") {
      // As a task command does: answered later, from another thread, after an event.
      invocation.app->tasks().spawn([invocation = std::move(invocation)]() mutable {
        (void)invocation.app->emit("pong", R"({"n":1})");
        invocation.responder.resolve("null");
      });
      return true;
    }
    // Any other command is left unhandled.
    return false;
  }

  // Returns what the backend logged during handling; answers made later from tasks stay in the log
  // for the next take.
  std::vector<std::string> send(const std::string& label, const std::string& text) {
    router_.handle_message(label, text);
    return backend_->take();
  }

  std::shared_ptr<RecordingBackend> backend_;
  std::shared_ptr<HeadlessApplication> app_;
  config::PagePermissions permissions_;
  PageRouter router_;
};

struct RouteCase {
  const char* name;
  const char* window;
  std::string message;
  std::vector<std::string> expected;
};

class PageRouterCases : public PageRouterTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PageRouterCases, AnswersAsTheTableSays) {
  EXPECT_EQ(send(GetParam().window, GetParam().message), GetParam().expected);
}

// The process id makes a path that is unlikely to exist.
const std::string kMissing = "/nonexistent-" + std::to_string(::getpid());

// Program commands work from any window, while splashscreen is refused window operations and
// remote pages are refused app.name. window.maximize is granted but has no operation, and
// window.setSize has no grant. Close is answered before the operation runs, while other operations
// run first. A message without an id is carried out but never answered.
INSTANTIATE_TEST_SUITE_P(
    Messages, PageRouterCases,
    ::testing::Values(
        RouteCase{"ProgramCommand",
                  "main",
                  R"({"id":1,"cmd":"echo","args":{"a":[1,2]}})",
                  {R"(main <- {"id":1,"ok":true,"value":{"a":[1,2]}})"}},
        RouteCase{"ProgramCommandFromAnyWindow",
                  "splashscreen",
                  R"({"id":"s","cmd":"who"})",
                  {R"(splashscreen <- {"id":"s","ok":true,"value":"splashscreen"})"}},
        RouteCase{"UnknownCommand",
                  "main",
                  R"({"id":2,"cmd":"Echo"})",
                  {R"(main <- {"id":2,"ok":false,"error":"Command Echo not found"})"}},
        RouteCase{"GrantedButNoSuchOperation",
                  "main",
                  R"({"id":3,"cmd":"window.maximize"})",
                  {R"(main <- {"id":3,"ok":false,"error":"Command window.maximize not found"})"}},
        RouteCase{
            "OperationOutsideTheTable",
            "main",
            R"({"id":4,"cmd":"window.setSize"})",
            {R"(main <- {"id":4,"ok":false,"error":"window.setSize not allowed: no permission grants this operation"})"}},
        RouteCase{
            "OtherWindowRefused",
            "splashscreen",
            R"({"id":5,"cmd":"window.minimize"})",
            {R"(splashscreen <- {"id":5,"ok":false,"error":"window.minimize not allowed on window \"splashscreen\""})"}},
        RouteCase{
            "RemotePageRefused",
            "remote",
            R"({"id":6,"cmd":"app.name"})",
            {R"(remote <- {"id":6,"ok":false,"error":"app.name not allowed on window \"remote\" for a page outside the app"})"}},
        RouteCase{"WindowOperation",
                  "main",
                  R"({"id":7,"cmd":"window.minimize","args":null})",
                  {"main window 0", R"(main <- {"id":7,"ok":true,"value":null})"}},
        RouteCase{"CloseIsAnsweredFirst",
                  "main",
                  R"({"id":8,"cmd":"window.close"})",
                  {R"(main <- {"id":8,"ok":true,"value":null})", "main window 3"}},
        RouteCase{"AppName",
                  "main",
                  R"({"id":9,"cmd":"app.name"})",
                  {R"(main <- {"id":9,"ok":true,"value":"Loom"})"}},
        RouteCase{"AppVersion",
                  "main",
                  R"({"id":10,"cmd":"app.version"})",
                  {R"(main <- {"id":10,"ok":true,"value":"1.2.3"})"}},
        RouteCase{"Dialog",
                  "main",
                  R"({"id":11,"cmd":"dialog.open","args":{"directory":true}})",
                  {R"(main dialog {"directory":true})",
                   R"(main <- {"id":11,"ok":true,"value":"/picked"})"}},
        RouteCase{"UrlInScope",
                  "main",
                  R"({"id":12,"cmd":"opener.openUrl","args":{"url":"mailto:a@b.c"}})",
                  {"main open mailto:a@b.c", R"(main <- {"id":12,"ok":true,"value":null})"}},
        RouteCase{
            "UrlOutsideTheScope",
            "main",
            R"({"id":13,"cmd":"opener.openUrl","args":{"url":"file:///etc/passwd"}})",
            {R"(main <- {"id":13,"ok":false,"error":"opener.openUrl not allowed: the URL is outside the opener's scope"})"}},
        RouteCase{"RevealExisting",
                  "main",
                  R"({"id":14,"cmd":"opener.revealItemInDir","args":{"path":"/"}})",
                  {"main reveal /", R"(main <- {"id":14,"ok":true,"value":null})"}},
        RouteCase{
            "RevealMissing",
            "main",
            R"({"id":15,"cmd":"opener.revealItemInDir","args":{"path":")" + kMissing + R"("}})",
            {R"x(main <- {"id":15,"ok":false,"error":"No such file or directory (os error 2)"})x"}},
        RouteCase{"RevealNul",
                  "main",
                  R"({"id":16,"cmd":"opener.revealItemInDir","args":{"path":"/\u0000x"}})",
                  {R"(main <- {"id":16,"ok":false,"error":"path contains a NUL character"})"}},
        RouteCase{"ListenNeedsAName",
                  "main",
                  R"({"id":17,"cmd":"event.listen","args":{}})",
                  {R"(main <- {"id":17,"ok":false,"error":"event.listen needs an event name"})"}},
        RouteCase{
            "Malformed",
            "main",
            R"({"id":18,"cmd":7})",
            {R"(main <- {"id":18,"ok":false,"error":"a request must be a JSON object with a cmd text and an object of args"})"}},
        RouteCase{
            "MalformedWithoutId",
            "main",
            "[1]",
            {"refused a request must be a JSON object with a cmd text and an object of args"}},
        RouteCase{"NoIdNoAnswer",
                  "main",
                  R"({"cmd":"opener.openUrl","args":{"url":"https://x.org/"}})",
                  {"main open https://x.org/"}}),
    [](const ::testing::TestParamInfo<RouteCase>& test) { return std::string(test.param.name); });

TEST_F(PageRouterTest, EventsReachOnlyTheWindowsThatListenUntilTheyStop) {
  // The value 1 is the listener id that event.unlisten names below.
  EXPECT_EQ(send("main", R"({"id":1,"cmd":"event.listen","args":{"event":"pong"}})"),
            std::vector<std::string>{R"(main <- {"id":1,"ok":true,"value":1})"});
  // No window listens to "other", and an empty payload reaches the page as null.
  router_.emit("other", "null");
  router_.emit("pong", "");
  EXPECT_EQ(backend_->take(),
            std::vector<std::string>{R"(main <- {"event":"pong","payload":null})"});

  // A command's event from a task comes before its answer, both framed for the page.
  router_.handle_message("main", R"({"id":2,"cmd":"ping"})");
  // Waits for ping's task so both its event and its answer are logged before take.
  app_->tasks().join();
  EXPECT_EQ(backend_->take(),
            (std::vector<std::string>{R"(main <- {"event":"pong","payload":{"n":1}})",
                                      R"(main <- {"id":2,"ok":true,"value":null})"}));

  // After unlisten, the same event reaches no window.
  send("main", R"({"id":3,"cmd":"event.unlisten","args":{"event":"pong","id":1}})");
  router_.emit("pong", "null");
  EXPECT_TRUE(backend_->take().empty());
}

TEST_F(PageRouterTest, APageThatLoadsAnewStartsWithoutListeners) {
  send("main", R"({"id":1,"cmd":"event.listen","args":{"event":"pong"}})");
  // forget_listeners drops the window's listener, so a later emit sends nothing.
  router_.forget_listeners("main");
  router_.emit("pong", "null");
  EXPECT_TRUE(backend_->take().empty());
}

}  // namespace
}  // namespace pairloom::shell
