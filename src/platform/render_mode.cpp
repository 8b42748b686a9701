/*
 * Decides between composited and software painting from the GPU nodes this process can open and
 * two override values.
 */
#include "platform/render_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

namespace brisvale::platform {

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
    std::error_code error;
    // A missing or unreadable folder sets `error`, ends the loop and counts as no GPU.
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        // Opening tries the real access rights; a node that refuses is passed over for the next.
        const int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

namespace {

// An empty value counts as set.
bool set_and_not_zero(const char* value) { return value != nullptr && std::string_view(value) != "0"; }

}  // namespace

PaintMode paint_mode(bool gpu, const char* disable_compositing, const char* force_compositing) {
    // Tested first, so disabling wins when both are "1".
    if (set_and_not_zero(disable_compositing)) return PaintMode::software;
    if (set_and_not_zero(force_compositing)) return PaintMode::composited;
    return gpu ? PaintMode::composited : PaintMode::software;
}

}  // namespace brisvale::platform
