#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render_mode.h"
#include "support/temp_dir.h"

namespace brisvale::platform {
namespace {

TEST(RenderMode, ARenderNodeThatOpensIsAGpu) {
    TempDir dri;
    dri.write("card0", "");
    dri.write("renderD128", "");
    EXPECT_TRUE(has_gpu_render_node(dri.path()));
}

TEST(RenderMode, NoRenderNodeIsNoGpu) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"empty folder", {}},
        {"display card only, no render node", {"card0", "controlD64"}},
        {"a name that only contains renderD", {"not-renderD128"}},
    };
    for (const auto& c : cases) {
        TempDir dri;
        for (const auto& f : c.files) dri.write(f, "");
        EXPECT_FALSE(has_gpu_render_node(dri.path())) << c.what;
    }
}

TEST(RenderMode, AMissingFolderIsNoGpu) {
    TempDir base;
    EXPECT_FALSE(has_gpu_render_node(base.path() / "dri"));
}

TEST(RenderMode, ARenderNodeThatCannotBeOpenedIsNoGpu) {
    // A folder in place of the node: open() for writing fails (as root too).
    TempDir dri;
    std::filesystem::create_directory(dri.path() / "renderD128");
    EXPECT_FALSE(has_gpu_render_node(dri.path()));
}

}  // namespace
}  // namespace brisvale::platform
