/*
 * Pins how the paint mode is chosen, in two steps tested apart: whether a folder holds a render
 * node that opens, and how that answer combines with two WebKit settings. The folder is an
 * argument, so a temporary one takes the place of the system's. paint_mode gets the GPU answer and
 * both settings as arguments too, with nullptr for unset, so no test has to change the process
 * environment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render_mode.h"
#include "support/temp_dir.h"

namespace brisvale::platform {
namespace {

TEST(RenderMode, ARenderNodeThatOpensIsAGpu) {
    // Ordinary files are enough here: the answer rests on the name and on whether the entry opens,
    // not on it being a device.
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
    // card0 and controlD64 would open too but lack the prefix, and not-renderD128 has it only in
    // the middle: the name must start with renderD.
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

// Disabling wins over the GPU, and a value other than "0" counts as on, so {true, "yes"} is
// software. Unset and "0" leave the choice to gpu.
TEST(RenderMode, PaintModeFollowsTheGpuUnlessWebKitIsToldToTurnCompositingOff) {
    struct Case {
        bool gpu;
        const char* disable_compositing;
        PaintMode expected;
    };
    const Case cases[] = {
        {true, nullptr, PaintMode::composited}, {false, nullptr, PaintMode::software},
        {true, "1", PaintMode::software},       {true, "", PaintMode::software},
        {true, "yes", PaintMode::software},     {false, "1", PaintMode::software},
        {true, "0", PaintMode::composited},     {false, "0", PaintMode::software},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paint_mode(c.gpu, c.disable_compositing, nullptr), c.expected)
            << "gpu " << c.gpu << ", WEBKIT_DISABLE_COMPOSITING_MODE "
            << (c.disable_compositing ? c.disable_compositing : "unset");
    }
}

// Disabling is decided first, so {false, "1", "1"} is software. After that a GPU or forcing is
// enough, and "0" for forcing takes nothing away: {true, nullptr, "0"} stays composited.
TEST(RenderMode, ForcedCompositingKeepsItOnWithoutAGpuUnlessWebKitIsToldToTurnItOff) {
    struct Case {
        bool gpu;
        const char* disable_compositing;
        const char* force_compositing;
        PaintMode expected;
    };
    const Case cases[] = {
        {false, nullptr, "1", PaintMode::composited},   {false, nullptr, "", PaintMode::composited},
        {false, nullptr, "yes", PaintMode::composited}, {true, nullptr, "1", PaintMode::composited},
        {false, nullptr, "0", PaintMode::software},     {true, nullptr, "0", PaintMode::composited},
        {false, "0", "1", PaintMode::composited},       {false, "1", "1", PaintMode::software},
        {true, "1", "1", PaintMode::software},          {false, "", "1", PaintMode::software},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paint_mode(c.gpu, c.disable_compositing, c.force_compositing), c.expected)
            << "gpu " << c.gpu << ", WEBKIT_DISABLE_COMPOSITING_MODE "
            << (c.disable_compositing ? c.disable_compositing : "unset") << ", WEBKIT_FORCE_COMPOSITING_MODE "
            << (c.force_compositing ? c.force_compositing : "unset");
    }
}

}  // namespace
}  // namespace brisvale::platform
