/*
 * Rewrites this process's GTK hint style: full or medium hinting, or no style set at all, becomes
 * slight, and any other style is left untouched.
 */
#include "shell/gtk/text_rendering.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace pairloom::shell::gtk {

std::optional<std::string> hint_style_for_small_text(std::string_view desktop_style) {
  if (desktop_style == "hintfull" || desktop_style == "hintmedium") return "hintslight";
  return std::nullopt;
}

void keep_small_text_spacing(GtkSettings* settings) {
  if (settings == nullptr) return;
  gchar* raw = nullptr;
  g_object_get(settings, "gtk-xft-hintstyle", &raw, nullptr);
  // g_object_get returns an owned copy of the string, and the unique_ptr frees it with g_free on
  // every return path.
  const std::unique_ptr<gchar, decltype(&g_free)> style(raw, g_free);
  // GDK's own default when nothing has set a style: full hinting.
  const auto replacement = hint_style_for_small_text(style ? style.get() : "hintfull");
  if (replacement) g_object_set(settings, "gtk-xft-hintstyle", replacement->c_str(), nullptr);
}

}  // namespace pairloom::shell::gtk
