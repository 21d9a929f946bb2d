#include "shell/gtk/first_frame.hpp"

namespace pairloom::shell::gtk {

std::string first_frame_script() {
  // A frame is drawn between two animation frames; decode() waits for pictures that the
  // web view would otherwise paint a frame later than the rest of the page.
  return std::string(R"JS((function () {
  var handler = window.webkit.messageHandlers.)JS") +
         kFirstFrameHandlerName + R"JS(;
  window.addEventListener("load", function () {
    var pictures = Array.prototype.map.call(document.images, function (image) {
      return image.decode ? image.decode().catch(function () {}) : null;
    });
    Promise.all(pictures).then(function () {
      requestAnimationFrame(function () {
        requestAnimationFrame(function () { handler.postMessage(""); });
      });
    });
  });
})();
)JS";
}

}  // namespace pairloom::shell::gtk
