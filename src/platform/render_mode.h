#pragma once
// How the window's web view draws. Without a GPU, WebKit's accelerated compositing runs its GL on
// the CPU (Mesa's software renderer): every composited frame re-renders the whole window, blurs
// included, so a blinking caret costs a quarter of a core and the compositor's buffers double the
// web process's memory. Painting without compositing redraws only what changed. With a GPU the
// compositor is cheap and keeps the backdrop blurs, so WebKit's default stays. See README.md.
#include <filesystem>

namespace brisvale::platform {

// True when `dri_folder` holds a DRM render node ("renderD<N>") that this process can open for
// reading and writing, that is, a GPU WebKit can render with.
bool has_gpu_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

}  // namespace brisvale::platform
