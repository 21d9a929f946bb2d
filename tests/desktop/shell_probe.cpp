// pairloom-shell-probe MODE: the desktop shell as the program assembles it, plus a script
// in every page that checks the channel from inside the web view (answers, refusals,
// events, navigation) and the exclusion list in local storage, and reports through a
// command of its own. MODE "write" stores the list, MODE "read" reports what is stored;
// both then close the main window as the user would, and the program ends when the splash
// hand-off has closed the other. Prints "ok NAME" or "FAIL NAME: DETAIL" per check.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "probe_shell.hpp"

namespace {

using pairloom::shell::Invocation;

// Builds the one script injected into every page. It picks the main or the splash checks from the
// page's path, and its two placeholders are filled here before it goes to the shell.
std::string probe_script(std::string_view mode) {
  // check() gathers results and report() sends them through probe_report; on load the script runs
  // main() or splash(), and any thrown error becomes a failed "script" check. ipc.receive is
  // redefined as a property: answers to the probe's own string ids and probe_ping events stay
  // here, and anything else goes to the function the page's client assigns. main() checks the
  // layout size, fonts by measured widths and drawn pixels, answers and refusals, one event round
  // trip, the link-click rule, asset fetches and their Content-Type, refused navigation and the
  // stored list, then closes its window.
  std::string script = R"JS((function () {
  var MODE = "@MODE@";
  var REVEAL = @REVEAL@;
  var KEY = "loomscope-exclusions";
  var STORED = ["/tmp/probe-excluded", "/tmp/probe-ünïcode"];
  var ipc = window.__PAIRLOOM_IPC__;
  var pageReceive = null, next = 1, pending = {}, events = [];
  // The page's own client takes "receive" too: hand it everything that is not ours.
  Object.defineProperty(ipc, "receive", {
    get: function () {
      return function (text) {
        var message = JSON.parse(text);
        if (typeof message.id === "string" && pending[message.id]) {
          pending[message.id](message); delete pending[message.id]; return;
        }
        if (message.event === "probe_ping") { events.push(message); return; }
        if (pageReceive) pageReceive(text);
      };
    },
    set: function (f) { pageReceive = f; },
  });
  function call(cmd, args) {
    return new Promise(function (resolve) {
      var id = "probe-" + next++;
      pending[id] = resolve;
      ipc.send(JSON.stringify({ id: id, cmd: cmd, args: args || {} }));
    });
  }
  function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
  var results = [];
  function check(name, ok, detail) { results.push({ name: name, ok: !!ok, detail: String(detail) }); }
  function report() { return call("probe_report", { window: label, results: results }); }
  var label = location.pathname === "/splashscreen.html" ? "splashscreen" : "main";

  async function main() {
    // The page of the hidden main window lays out at the window's size.
    check("hidden page laid out at 800 x 600", innerWidth === 800 && innerHeight === 600,
          innerWidth + " x " + innerHeight);
    // The face the page's text font really gets: its widths are Roboto's, not DejaVu's.
    var pen = document.createElement("canvas").getContext("2d");
    function width(family) {
      pen.font = "16px " + family;
      return pen.measureText("Permanent Delete DOCUMENTS EXECUTABLES").width;
    }
    var stack = getComputedStyle(document.body).fontFamily;
    check("text font is Roboto", width(stack) === width("Roboto") &&
          width("Roboto") !== width('"DejaVu Sans"'),
          stack + ": " + width(stack) + " Roboto " + width("Roboto") + " DejaVu " + width('"DejaVu Sans"'));
    // The glyphs keep their own widths at the page's small sizes: WebKit rounds each
    // glyph's advance to whole pixels under full hinting, which squeezes word spaces.
    pen.font = "10px Roboto";
    var space10 = pen.measureText(" ").width;
    pen.font = "100px Roboto";
    var space100 = pen.measureText(" ").width;
    check("small text keeps the font's own widths", Math.abs(space10 * 10 - space100) < 1,
          "a space at 10 px " + space10 + ", at 100 px " + space100);
    // The face file paths are drawn in: Liberation Mono, the first of the page's monospace
    // stack that Debian ships. Its widths are Courier's, like those of the Courier clone
    // fontconfig offers in its place, so the pixels tell them apart.
    var row = document.createElement("span");
    row.className = "font-mono";
    document.body.appendChild(row);
    var mono = getComputedStyle(row).fontFamily;
    row.remove();
    function pixels(family) {
      var canvas = document.createElement("canvas");
      canvas.width = 200; canvas.height = 20;
      var ink = canvas.getContext("2d");
      ink.font = "10px " + family;
      ink.fillText("/home/user/Photos/beach (1).jpg", 2, 14);
      return Array.prototype.join.call(ink.getImageData(0, 0, 200, 20).data, "");
    }
    check("path font is Liberation Mono", pixels(mono) === pixels('"Liberation Mono"') &&
          pixels('"Liberation Mono"') !== pixels('"Nimbus Mono PS"'), mono);
    var r = await call("get_scan_summary", { fileTypes: ["all"] });
    check("command answered", r.ok === true, JSON.stringify(r));
    r = await call("no_such_command");
    check("unknown command refused", r.ok === false && r.error === "Command no_such_command not found", r.error);
    r = await call("window.setSize", { width: 10, height: 10 });
    check("operation outside the table refused", r.ok === false && r.error.indexOf("window.setSize not allowed") === 0, r.error);
    r = await call("app.version");
    check("app version", r.ok && r.value === "25.8.0", JSON.stringify(r));
    r = await call("opener.openUrl", { url: "file:///etc/passwd" });
    check("file URL refused", r.ok === false && r.error.indexOf("opener.openUrl not allowed") === 0, r.error);
    r = await call("event.listen", { event: "probe_ping" });
    check("listen", r.ok && typeof r.value === "number", JSON.stringify(r));
    await call("probe_ping");
    for (var i = 0; i < 50 && events.length === 0; i++) await sleep(20);
    check("event delivered", events.length === 1 && events[0].payload.n === 1, JSON.stringify(events));
    await call("event.unlisten", { event: "probe_ping", id: r.value });
    await call("probe_ping");
    await sleep(200);
    check("no event after unlisten", events.length === 1, JSON.stringify(events));
    r = await call("opener.openUrl", { url: "https://example.org/direct" });
    check("web URL opened", r.ok === true, JSON.stringify(r));
    r = await call("opener.revealItemInDir", { path: REVEAL });
    check("item revealed", r.ok === true, JSON.stringify(r));
    r = await call("opener.revealItemInDir", { path: REVEAL + ".missing" });
    check("missing item refused", r.ok === false, JSON.stringify(r));

    // The link-click rule: which clicks go to the opener instead of the page.
    var clicks = [
      ["https://example.org/blank", "_blank", {}, true],
      ["https://example.org/ctrl", "", { ctrlKey: true }, true],
      ["mailto:someone@example.org", "", { shiftKey: true }, true],
      ["https://example.org/plain", "", {}, false],
      ["https://example.org/alt", "_blank", { altKey: true }, false],
      ["https://example.org/meta", "_blank", { metaKey: true }, false],
      ["https://example.org/middle", "_blank", { button: 1 }, false],
      ["file:///tmp/blank", "_blank", {}, false],
    ];
    clicks.forEach(function (c) {
      var link = document.createElement("a");
      link.href = c[0];
      link.target = c[1];
      document.body.appendChild(link);
      var init = Object.assign({ bubbles: true, cancelable: true, button: 0 }, c[2]);
      var event = new MouseEvent("click", init);
      link.dispatchEvent(event);
      link.remove();
      check("link " + c[0], event.defaultPrevented === c[3], event.defaultPrevented);
    });

    // Only the URL's path picks the asset: a stray "%" in the query leaves it as it is.
    var icon = await (await fetch("icon.png")).blob();
    var iconWithQuery = await (await fetch("icon.png?v=100%")).blob();
    check("asset with a stray % in the query", icon.size > 1000 && iconWithQuery.size === icon.size,
          icon.size + " " + iconWithQuery.size);

    // The content type travels as a header too, where the page's fetch() can read it.
    var types = [];
    for (var asset of ["icon.png", "settings.svg", "splashscreen.html", "no/such/page"]) {
      types.push(asset + " " + (await fetch(asset)).headers.get("Content-Type"));
    }
    check("assets carry a Content-Type header", types.join(",") ===
          "icon.png image/png,settings.svg image/svg+xml,splashscreen.html text/html,no/such/page text/html",
          types.join(","));

    var origin = location.origin;
    try { location.href = "https://example.org/"; } catch (e) {}
    await sleep(300);
    check("navigation outside the app refused", location.origin === origin, location.href);

    if (MODE === "write") {
      localStorage.setItem(KEY, JSON.stringify(STORED));
      check("exclusions written", true, "");
    } else {
      var stored = localStorage.getItem(KEY);
      check("exclusions kept", stored === JSON.stringify(STORED), stored);
    }
    await report();
    await call("window.close");
  }

  async function splash() {
    var r = await call("window.minimize");
    check("splash refused", r.ok === false && r.error === 'window.minimize not allowed on window "splashscreen"', r.error);
    r = await call("event.listen", { event: "probe_ping" });
    check("splash listen refused", r.ok === false, r.error);
    await report();
  }

  window.addEventListener("load", function () {
    (label === "main" ? main() : splash()).catch(function (e) {
      check("script", false, e); report();
    });
  });
})();
)JS";
  // Replaces the first "@MODE@", six characters, with the mode text. The script treats "write" as
  // a write and anything else as a read.
  script.replace(script.find("@MODE@"), 6, mode);
  const char* reveal = std::getenv("PAIRLOOM_PROBE_REVEAL");
  // The path to reveal comes from PAIRLOOM_PROBE_REVEAL, or is empty when unset. It is dumped as a
  // JSON string, quotes and escapes included, so it lands in the script as a string literal; eight
  // is the length of "@REVEAL@".
  script.replace(script.find("@REVEAL@"), 8,
                 nlohmann::json(reveal != nullptr ? reveal : "").dump());
  return script;
}

// Sees every command before the program's dispatcher. The two probe commands are answered here,
// and any other goes to handle_invoke, whose return value is passed back unchanged.
bool handle_probe(Invocation& invocation) {
  if (invocation.command == "probe_ping") {
    (void)invocation.app->emit("probe_ping", R"({"n":1})");
    invocation.responder.resolve("null");
    return true;
  }
  if (invocation.command == "probe_report") {
    // The body is read as JSON; a report without a window label prints "?" in its place.
    const auto& args = std::get<nlohmann::json>(invocation.body);
    const std::string window = args.value("window", "?");
    // A report without results gives an empty array, so nothing is printed for it.
    for (const auto& result : args.value("results", nlohmann::json::array())) {
      // Prefixes each check with its window, giving lines such as "ok main: listen".
      const std::string name = window + ": " + result.value("name", "?");
      if (result.value("ok", false)) {
        // std::endl flushes each line, so a reader of the output sees it before the program ends.
        std::cout << "ok " << name << std::endl;
      } else {
        std::cout << "FAIL " << name << ": " << result.value("detail", "") << std::endl;
      }
    }
    // Resolving lets the page's awaited report() finish; only then does the main page close its
    // window.
    invocation.responder.resolve("null");
    return true;
  }
  return pairloom::handle_invoke(invocation);
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the probe reads the stored list. A read run expects the list that an earlier
  // write run stored.
  const std::string mode = argc > 1 ? argv[1] : "read";
  return pairloom::desktop_test::run_probe_shell(probe_script(mode), handle_probe);
}
