#include "platform/render_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

namespace brisvale::platform {

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) != 0) continue;
        const int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

PaintMode paint_mode(bool gpu, const char* disable_compositing) {
    if (disable_compositing != nullptr && std::string_view(disable_compositing) != "0") return PaintMode::software;
    return gpu ? PaintMode::composited : PaintMode::software;
}

}  // namespace brisvale::platform
