// Whether the web views can render on a real GPU. Without one, WebKit's accelerated
// compositing runs on a software OpenGL rasteriser and paints several times slower than
// WebKit's own CPU rendering.
#pragma once

#include <filesystem>

namespace pairloom::shell::gtk {

// True when the folder of DRM device nodes holds a render node that this user may open
// for reading and writing: that is the device WebKit's web process renders on. Without
// one (no GPU, a virtual display, a container) WebKit falls back to emulated GL.
bool has_gpu_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

}  // namespace pairloom::shell::gtk
