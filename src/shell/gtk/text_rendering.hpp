// How the web views draw text. Under full or medium hinting WebKit rounds every glyph's
// advance to whole pixels; at the page's 9 to 11 px that makes word spaces narrower than
// the letters beside them ("345 duplicategroups identified."). GDK reports full hinting
// whenever no settings daemon says otherwise (a bare X server, Xvfb), so this is common.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _GtkSettings GtkSettings;

namespace pairloom::shell::gtk {

// The hint style to use in place of the desktop's, or none to keep it: slight for full
// and medium hinting (slight hinting keeps the glyphs' own widths), the desktop's own
// choice otherwise.
std::optional<std::string> hint_style_for_small_text(std::string_view desktop_style);

// Applies that choice to this process's GTK settings, which WebKit passes on to its web
// processes. Call once GTK is initialised, before the web views exist.
void keep_small_text_spacing(GtkSettings* settings);

}  // namespace pairloom::shell::gtk
