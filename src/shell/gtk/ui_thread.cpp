#include "shell/gtk/ui_thread.hpp"

#include <glib.h>

#include <memory>

namespace pairloom::shell::gtk {
namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) {
  (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) {
  std::unique_ptr<Work>(static_cast<Work*>(data));
}

}  // namespace

void post_to_ui(std::function<void()> work) {
  auto owned = std::make_unique<Work>(std::move(work));
  // An idle source rather than g_main_context_invoke: work posted from the loop's own thread
  // must not run inside the caller either, so that every request keeps its order.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_work, owned.release(), free_work);
}

}  // namespace pairloom::shell::gtk
