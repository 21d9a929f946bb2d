// pairloom-focus-probe [FOLDER]: the desktop program as it is assembled, plus a script in
// the main page that prints a line on every move of the focus, once the page has drawn it:
//   focus <x> <y> <width> <height> <in a dialog: 1 or 0> <the control's name>
// in page pixels, so that a test can press keys from outside the program and look at the
// pixels of the control that took the focus. With a FOLDER, the page keeps an exclusion list
// that holds none of it: the page's defaults hold /var/, where a temporary folder may lie.
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "platform/process_arguments.hpp"
#include "probe_shell.hpp"

namespace {

using pairloom::shell::Invocation;

constexpr const char* kFocusScript = R"JS((function () {
  if (location.pathname === "/splashscreen.html") return;
  var ipc = window.__PAIRLOOM_IPC__, next = 1;
  // The page's client ignores answers to string ids.
  function report(args) {
    ipc.send(JSON.stringify({ id: "probe-" + next++, cmd: "probe_focus", args: args }));
  }
  function nameOf(element) {
    // What a screen reader would call it: hidden parts do not count.
    var shown = element.cloneNode(true);
    shown.querySelectorAll("[aria-hidden=true]").forEach(function (part) { part.remove(); });
    var text = element.getAttribute("aria-label") || shown.textContent || element.title || "";
    return text.replace(/\s+/g, " ").trim().slice(0, 60);
  }
  document.addEventListener("focusin", function (event) {
    var target = event.target;
    // Two frames later the focus ring, if any, is on screen.
    requestAnimationFrame(function () { requestAnimationFrame(function () {
      if (document.activeElement !== target) return;
      var box = target.getBoundingClientRect();
      report({ x: Math.round(box.left), y: Math.round(box.top), width: Math.round(box.width),
               height: Math.round(box.height), dialog: target.closest("[aria-modal]") !== null,
               name: nameOf(target) });
    }); });
  }, true);
})();
)JS";

bool handle_probe(Invocation& invocation) {
  if (invocation.command != "probe_focus") return pairloom::handle_invoke(invocation);
  const auto& args = std::get<nlohmann::json>(invocation.body);
  std::cout << "focus " << args.value("x", 0) << ' ' << args.value("y", 0) << ' '
            << args.value("width", 0) << ' ' << args.value("height", 0) << ' '
            << (args.value("dialog", false) ? 1 : 0) << ' ' << args.value("name", "") << std::endl;
  invocation.responder.resolve("null");
  return true;
}

// Stores, while none is stored, a list whose one entry lies beside `folder`, above nothing in it.
std::string exclusions_script(const std::string& folder) {
  const std::string list = nlohmann::json::array({folder + "-excluded/"}).dump();
  return "if (location.pathname !== \"/splashscreen.html\" &&"
         " localStorage.getItem(\"loomscope-exclusions\") === null)"
         " localStorage.setItem(\"loomscope-exclusions\", " +
         nlohmann::json(list).dump() + ");\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The folder given on the command line opens the scan view on it, as in the program.
  pairloom::set_process_arguments(std::vector<std::string>(argv, argv + argc));
  const std::string script = (argc > 1 ? exclusions_script(argv[1]) : "") + kFocusScript;
  return pairloom::desktop_test::run_probe_shell(script, handle_probe);
}
