#pragma once
// How the window's web view draws. Without a GPU, WebKit's accelerated compositing runs its GL on
// the CPU (Mesa's software renderer): every composited frame re-renders the whole window, blurs
// included, so a blinking caret costs a quarter of a core and the compositor's buffers double the
// web process's memory. Painting without compositing redraws only what changed. With a GPU the
// compositor is cheap and keeps the backdrop blurs, so WebKit's default stays. The page learns
// which way it is painted (it stands in for the blurs it does not get). See README.md.
#include <filesystem>

namespace brisvale::platform {

// True when `dri_folder` holds a DRM render node ("renderD<N>") that this process can open for
// reading and writing, that is, a GPU WebKit can render with.
bool has_gpu_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

enum class PaintMode { composited, software };

// How WebKit paints the page, given whether there is a GPU (without one the host turns
// compositing off) and the values of WEBKIT_DISABLE_COMPOSITING_MODE and
// WEBKIT_FORCE_COMPOSITING_MODE (null when unset), read as WebKit reads them: any value but "0"
// counts; the first turns compositing off everywhere, else the second keeps it on without a GPU
// (its GL then runs on Mesa's software renderer, the look a player with a GPU gets).
PaintMode paint_mode(bool gpu, const char* disable_compositing, const char* force_compositing);

}  // namespace brisvale::platform
